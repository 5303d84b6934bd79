// The INI operations that the configuration records and the source manager build on.
//
// Each works on the full file path every time, through the INI engine of `env`, and sees what any
// process wrote before it; inside a host request (ini/request_scope.h), a file as the request
// first saw it, with the request's own writes. None throws for a missing file, section or key:
// they answer the empty text, an empty list or false. The reads throw
// orv::plinth::exception::FileReadFailed for a file that is there but cannot be read (the system
// failed, the process may not read it, it is too large), which is not taken for an empty one.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "platform/env.h"
#include "support/string_base.h"

namespace PlgCfg::ini {

using orv::plinth::StringBase;
using zol::platform::Env;

// The value of `key` in the first section `section` of `file`, quotes stripped; empty when absent.
StringBase ReadKey(Env& env, const StringBase& section, const StringBase& key,
                   const StringBase& file);
// Every section name of `file` in file order, empty names left out; empty when the file is missing.
std::vector<StringBase> SectionNames(Env& env, const StringBase& file);
// Whether a section `name` exists: code unit by code unit when `exact`, else case-insensitively
// in the user's locale.
bool SectionExists(Env& env, const StringBase& name, const StringBase& file, bool exact);
// Whether a write into section `name` of `file` would land in a section that is there: the file's
// own match (spaces trimmed, simple case folding), which SectionExists' collation may not share
// (the collation ignores control characters, for one).
bool HasSection(Env& env, const StringBase& name, const StringBase& file);

// Whether `name` is empty or holds only blanks (space, tab, vertical tab, form feed). No listing
// shows a section of such a name, so WriteKey and RenameSection refuse one.
bool IsBlankName(const StringBase& name);
// Whether `name` names a section that is listed and read back as it is: not blank, and neither
// beginning nor ending with a blank, which the file trims away.
bool IsExactSectionName(const StringBase& name);

// Writes key=value into the section (creating section and file as needed); true on success. A
// blank section name is refused.
bool WriteKey(Env& env, const StringBase& section, const StringBase& key, const StringBase& value,
              const StringBase& file);
// As WriteKey, but false (nothing written) when the file has no section of that name: a record's
// write never brings back a section that another program removed.
bool WriteExistingKey(Env& env, const StringBase& section, const StringBase& key,
                      const StringBase& value, const StringBase& file);
// Writes every key=value of `keys` into the section in one replacement of the file: after a
// failure none of them is written. A blank section name is refused.
bool WriteKeys(Env& env, const StringBase& section,
               const std::vector<std::pair<const char16_t*, StringBase>>& keys,
               const StringBase& file);
// Removes the section and its key lines; true on success (also when it was not there).
bool DeleteSection(Env& env, const StringBase& section, const StringBase& file);
// Gives section `oldName` the name `newName`, keeping its place, its lines and their order, and
// writes `keys` (may be none) into it, in one atomic replacement of the file; false when `oldName`
// is missing, `newName` is taken or blank.
bool RenameSection(Env& env, const StringBase& oldName, const StringBase& newName,
                   const StringBase& file,
                   const std::vector<std::pair<const char16_t*, StringBase>>& keys = {});
// Whether an edit of the existing `file` could be written now: it is there, not read-only, and
// its folder takes the new file an edit is built in. Writes nothing.
bool CanWrite(Env& env, const StringBase& file);
// Whether `path` names something that exists.
bool FileExists(Env& env, const StringBase& path);
// Creates the file `path` holding exactly `bytes` (for example FF FE, an empty UTF-16LE file), in
// one step; false when something is already there or the file cannot be created. `existed` (may
// be null) tells which of the two it was.
bool CreateFileWithBytes(Env& env, const StringBase& path, std::string_view bytes,
                         bool* existed = nullptr);

}  // namespace PlgCfg::ini
