// A private folder per test: its own TMPDIR, its own registry file, the current directory put
// back afterwards, everything removed at the end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace zol::test {

namespace fs = std::filesystem;

// Sets an environment variable for the lifetime of the object, then restores it.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    Set(value);
  }
  ~ScopedEnv() { Set(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Set(const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name_.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  std::string name_;
  std::optional<std::string> old_;
};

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
      : root_(MakeRoot()),
        tmp_((fs::create_directories(root_ / "tmp"), root_ / "tmp")),
        tmpdir_("TMPDIR", tmp_.string()),
        registry_("ZOL_REGISTRY_FILE", (root_ / "registry.reg").string()),
        cwd_(fs::current_path()) {}
  ~Scratch() {
    std::error_code ignored;
    fs::current_path(cwd_, ignored);
    fs::remove_all(root_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const fs::path& root() const { return root_; }
  // The private TMPDIR.
  const fs::path& tmp() const { return tmp_; }
  fs::path Write(const std::string& relative, std::string_view bytes) const {
    WriteFile(root_ / relative, bytes);
    return root_ / relative;
  }
  // The registry seen by the library: a 5.00 export (UTF-16LE) of `text`.
  void UseRegistry(std::u16string_view text) const {
    WriteFile(root_ / "registry.reg", Utf16Le(std::u16string(u"Windows Registry Editor Version 5.00\r\n\r\n") +
                                              std::u16string(text)));
  }
  // Names of the files in the private TMPDIR.
  std::vector<std::string> TempFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(tmp_)) names.push_back(entry.path().filename().string());
    return names;
  }

 private:
  static fs::path MakeRoot() {
    std::random_device random;
    fs::path root = fs::temp_directory_path() / ("zol-env-" + std::to_string(random()) + std::to_string(random()));
    fs::create_directories(root);
    return fs::canonical(root);
  }
  fs::path root_;
  fs::path tmp_;
  ScopedEnv tmpdir_;
  ScopedEnv registry_;
  fs::path cwd_;
};

}  // namespace zol::test
