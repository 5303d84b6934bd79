// The record a transaction leaves beside the configuration files while it replaces two or more
// of them, so that a process killed between the replacements leaves work the next one completes.
//
// The journal holds every file's new bytes. It is written whole (beside the first of the files,
// by the order transactions lock them, as ".zolini-<name>.journal") before the first replacement
// and removed after the last, all under the files' locks. Whoever next holds the first file's
// lock and finds a journal knows its writer died: it replaces every file named in it with the
// bytes it holds, which leaves each file as the transaction meant it, and removes it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zol::ini {

struct JournalEntry {
  std::string target;  // the file, links resolved
  std::string bytes;   // its new content
};

// ".zolini-<name>.journal" beside `target`.
std::string JournalPathOf(const std::string& target);

// The journal's bytes for `entries`.
std::string EncodeJournal(const std::vector<JournalEntry>& entries);
// The entries of a journal's bytes; nothing when they are not a whole journal (a journal is
// published whole, so that is one no writer made).
std::optional<std::vector<JournalEntry>> DecodeJournal(std::string_view bytes);

}  // namespace zol::ini
