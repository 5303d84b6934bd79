// The names of the files the library makes: a writer's new files and lock file beside its target,
// and temporary files. Shared by every system, so that each build recognises what another wrote.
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
// ".zolini-<target name>.lock": the name of the lock file of the target whose new files have the
// name prefix `prefix` (which no new file's name can be).
std::string LockFileName(const std::string& prefix);
// A temporary file's name: `prefix` and six letters or digits taken from `random` (the form of
// the system's unique temporary names).
std::string TempFileName(const std::string& prefix, uint64_t random);
// Whether `name` is one that TempFileName gives for `prefix`.
bool IsTempFileName(std::string_view name, std::string_view prefix);

}  // namespace zol::platform
