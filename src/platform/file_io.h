// Plain whole-file reads and existence tests.
#pragma once

#include <cstddef>
#include <limits>
#include <string>

namespace zol::platform {

// Reads the whole file at `path` into `out` (bytes as stored). False, with `out` empty, when the
// file cannot be opened or read, is not a regular file, or holds more than `maxBytes` (checked
// before reading and again while reading, so a file that grows meanwhile is refused as well).
bool ReadWholeFile(const std::string& path, std::string& out,
                   size_t maxBytes = std::numeric_limits<size_t>::max());

// True when stat() succeeds for `path` (file or folder).
bool PathExists(const std::string& path);

}  // namespace zol::platform
