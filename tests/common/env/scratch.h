// A private folder per test with an environment of its own: its temporary folder and its registry
// file in the folder, the current directory put back afterwards, everything removed at the end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "scratch_folder.h"
#include "test_env.h"

namespace zol::test {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// UTF-16LE bytes of `text`, with a byte-order mark when `bom`.
inline std::string Utf16Le(std::u16string_view text, bool bom = true) {
  std::string out = bom ? std::string("\xFF\xFE", 2) : std::string();
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

// The repository root (ZOL_TEST_SOURCE_DIR, else the folder compiled in).
inline fs::path SourceDir() {
  if (const char* dir = std::getenv("ZOL_TEST_SOURCE_DIR")) return dir;
  return ZOL_ENV_SOURCE_DIR;
}

inline fs::path FixtureDir() { return SourceDir() / "tests" / "fixtures" / "pe"; }

class Scratch {
 public:
  Scratch()
      : folder_("env"),
        root_(folder_.path()),
        tmp_((fs::create_directories(root_ / "tmp"), root_ / "tmp")),
        cwd_(fs::current_path()) {
    env_.SetTempFolder(tmp_.string());
    env_.SetVariable("ZOL_REGISTRY_FILE", (root_ / "registry.reg").string());
  }
  // Puts the current directory back before the folder goes (Windows removes no folder that is a
  // process's current directory).
  ~Scratch() {
    std::error_code ignored;
    fs::current_path(cwd_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const fs::path& root() const { return root_; }
  // The temporary folder of env().
  const fs::path& tmp() const { return tmp_; }
  // The environment to hand the library: temporary folder tmp(), registry file "registry.reg" in
  // root(), no other variable set; the process's own paths otherwise. A test may set more on it.
  TestEnv& env() const { return env_; }
  fs::path Write(const std::string& relative, std::string_view bytes) const {
    WriteFile(root_ / relative, bytes);
    return root_ / relative;
  }
  // The registry seen through env(): a 5.00 export (UTF-16LE) of `text`.
  void UseRegistry(std::u16string_view text) const {
    WriteFile(root_ / "registry.reg",
              Utf16Le(std::u16string(u"Windows Registry Editor Version 5.00\r\n\r\n") +
                      std::u16string(text)));
  }
  // Names of the files in the temporary folder and in the user's folder for the library's
  // temporary files below it (that folder itself not counted).
  std::vector<std::string> TempFiles() const {
    const fs::path userFolder = fs::u8path(platform::UserTempFolder(tmp_.string()));
    std::vector<std::string> names;
    for (const fs::path& folder : {tmp_, userFolder}) {
      if (!fs::is_directory(folder)) continue;
      for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path() != userFolder) names.push_back(entry.path().filename().string());
      }
    }
    return names;
  }

 private:
  ScratchFolder folder_;
  fs::path root_;
  fs::path tmp_;
  fs::path cwd_;
  // A service handed out from const tests and fixtures; not part of the scratch folder's state.
  mutable TestEnv env_;
};

}  // namespace zol::test
