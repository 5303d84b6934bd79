// Plain whole-file reads and existence tests.
#pragma once

#include <string>

namespace zol::platform {

// Reads the whole file at `path` into `out` (bytes as stored). False, with `out` empty, when the
// file cannot be opened or read, or is not a regular file.
bool ReadWholeFile(const std::string& path, std::string& out);

// True when stat() succeeds for `path` (file or folder).
bool PathExists(const std::string& path);

}  // namespace zol::platform
