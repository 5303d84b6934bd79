// The names of the new files a writer creates beside its target, shared by every system so that
// a leftover is recognised whichever build wrote it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zol::platform {

// ".zolini-<target name>-": the name prefix of the new files written beside `target` (without the
// folder; at most the first 100 bytes of the target's name, so that the whole name stays below
// the usual 255-byte limit). `separators` are the characters that end a folder in `target`. With
// `wholeCharacters` the cut is moved back to the start of a UTF-8 sequence, for systems whose
// names are characters rather than bytes.
std::string NewFilePrefix(const std::string& target, std::string_view separators,
                          bool wholeCharacters);
// A new file's name: `prefix`, `random` as 16 lower-case hexadecimal digits, ".tmp".
std::string NewFileName(const std::string& prefix, uint64_t random);
// Whether `name` is one that NewFileName gives for `prefix`.
bool IsNewFileName(std::string_view name, std::string_view prefix);

}  // namespace zol::platform
