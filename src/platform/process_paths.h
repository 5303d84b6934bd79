// Folders of the running process: its executable, its current directory, the temporary folder.
#pragma once

#include <string>

namespace zol::platform {

// Full path of the process's executable (/proc/self/exe resolved); empty when unavailable.
std::string ExecutablePath();

// The current directory without trailing slash; empty when it cannot be read (for example when it
// was removed).
std::string CurrentDirectory();

// TMPDIR when it names an existing folder, else "/tmp"; without trailing slash.
std::string TempFolder();

// `path` up to and including its last '/'; empty when it holds none.
std::string FolderOf(const std::string& path);

}  // namespace zol::platform
