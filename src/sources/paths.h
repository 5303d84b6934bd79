// Folders of the process and the path rules shared by the configuration sources, in their POSIX
// form: "/" separates, and a path is absolute when it starts with "/".
#pragma once

#include <string>
#include <string_view>

#include "platform/env.h"
#include "support/wide_string.h"

namespace PlgCfg {

using orv::plinth::StringBase;

// Whether `path` starts with "/".
bool IsAbsolutePath(std::u16string_view path);

// `name` when it is absolute or `base` is empty; otherwise `base` and `name` with one "/" between
// them (none added when `base` already ends with "/").
StringBase JoinPath(const StringBase& base, const StringBase& name);

// The current directory for ".", otherwise JoinPath(current directory, name). The current
// directory is read at each call; when it cannot be read it counts as empty, so `name` is
// answered as it is and "." gives the empty text.
StringBase MakeAbsolutePath(zol::platform::Env& env, const StringBase& name);

// The folder of the process's executable (not of this library) with a trailing "/"; empty when it
// cannot be found.
StringBase GetExeFolder(zol::platform::Env& env);

// The current directory with a trailing "/"; empty when it cannot be read.
StringBase GetCurrentFolder(zol::platform::Env& env);

// A path text as the file system takes it (UTF-8), and back (undecodable bytes become U+FFFD). A
// path holding a NUL character names no file (the system would take it cut short at the NUL, and
// so another file): its native form is empty.
std::string NativePath(const StringBase& path);
StringBase FromNativePath(const std::string& path);

}  // namespace PlgCfg
