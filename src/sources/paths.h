// Folders of the process and the path rules shared by the configuration sources, in the form of
// the system: on Windows "\\" separates and a drive or network path is absolute, elsewhere "/"
// separates and a path is absolute when it starts with "/".
#pragma once

#include <string>
#include <string_view>

#include "platform/env.h"
#include "support/string_base.h"

namespace PlgCfg {

using orv::plinth::StringBase;

// The separator JoinPath puts between a folder and a name, and that ends the process's folders.
#ifdef _WIN32
inline constexpr char16_t kPathSeparator = u'\\';
#else
inline constexpr char16_t kPathSeparator = u'/';
#endif

// Whether `path` is absolute. On Windows: it starts with two backslashes (a network path) or with
// one or two letters, a colon and a backslash (a drive path); anything else, a single leading
// backslash or a drive without a backslash behind its colon included, is relative. Elsewhere:
// it starts with "/".
bool IsAbsolutePath(std::u16string_view path);

// `name` when it is absolute or `base` is empty; otherwise `base` and `name` with one
// kPathSeparator between them (none added when `base` already ends with one).
StringBase JoinPath(const StringBase& base, const StringBase& name);

// The current directory for ".", otherwise JoinPath(current directory, name). The current
// directory is read at each call; when it cannot be read it counts as empty, so `name` is
// answered as it is and "." gives the empty text.
StringBase MakeAbsolutePath(zol::platform::Env& env, const StringBase& name);

// The folder of the process's executable (not of this library) with a trailing kPathSeparator;
// empty when it cannot be found.
StringBase GetExeFolder(zol::platform::Env& env);

// The current directory with a trailing kPathSeparator; empty when it cannot be read.
StringBase GetCurrentFolder(zol::platform::Env& env);

// A path text as the file system takes it (UTF-8), and back (undecodable bytes become U+FFFD). A
// path holding a NUL character names no file (the system would take it cut short at the NUL, and
// so another file): its native form is empty.
std::string NativePath(const StringBase& path);
StringBase FromNativePath(const std::string& path);

}  // namespace PlgCfg
