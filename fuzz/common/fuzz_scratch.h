// The private folder a fuzzing process works in.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "file_bytes.h"

// Makes a new folder named after `name`, in memory where the system offers /dev/shm (fuzzing
// writes files on every run), and removes it with everything in it when the process exits.
// Aborts when no folder can be made. Call once, from LLVMFuzzerInitialize.
inline std::filesystem::path MakeScratchFolder(const std::string& name) {
  namespace fs = std::filesystem;
  static fs::path folder;
  const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string pattern = (base / ("zol-fuzz-" + name + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  folder = pattern;
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  });
  return folder;
}

// Whole files read and written as the tests do.
using zol::test::ReadBytes;
using zol::test::WriteBytes;

// Whether no file is left in `folder` or in the folders below it (the user's own folder for
// copies of resources, which the driver makes below the temporary folder, may stay).
inline bool HoldsNoFile(const std::filesystem::path& folder) {
  for (const std::filesystem::directory_entry& entry :
       std::filesystem::recursive_directory_iterator(folder))
    if (!entry.is_directory()) return false;
  return true;
}
