// Helpers shared by the tests of the INI layer and of the sources over it: byte strings of
// UTF-16LE text, files named in UTF-8, and scratch folders listed without lock files.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scratch_folder.h"

namespace zol::test {

// UTF-16LE bytes of `text`, with the FF FE byte-order mark in front.
inline std::string Utf16(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

// The file named by a UTF-8 path, as the library names files on every system (a narrow path
// means the ANSI code page to Windows' C runtime).
inline std::filesystem::path Utf8Path(const std::string& path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(Utf8Path(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(Utf8Path(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A scratch folder whose listing leaves out the lock files of the INI layer.
class IniScratchFolder : public ScratchFolder {
 public:
  IniScratchFolder() : ScratchFolder("ini") {}

  // Names in the folder (or in its subfolder `below`), sorted; without the lock files
  // ".zolini-<name>.lock" that writers lock and keep beside each file they write.
  std::vector<std::string> Names(const std::string& below = "") const {
    std::vector<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(below.empty() ? path() : Utf8Path(File(below)))) {
      std::string name = entry.path().filename().string();
      if (!(name.starts_with(".zolini-") && name.ends_with(".lock")))
        names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

}  // namespace zol::test
