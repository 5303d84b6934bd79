// The configuration as it was before an import, kept as an export document in the user's state
// folder, so that an import can be undone by importing that document with --prune.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include <string_view>

namespace zolcfg {

// Backups kept at the most; the oldest go first.
inline constexpr std::size_t kKeptImportBackups = 5;

// Writes `document` (JSON text) as "import-YYYYMMDD-HHMMSS-N.json" into the state folder
// (system.h), creating it, and removes the oldest backups beyond kKeptImportBackups. Answers the
// file written. Throws Refusal when there is no state folder or the file cannot be written whole.
std::filesystem::path KeepImportBackup(std::string_view document);

}  // namespace zolcfg
