// What zolcfg asks of the operating system: the default configuration folder, whether a folder or
// file may be used, its own folder, the driver library's file name, and names compared the way
// the driver compares them. One implementation per system (system_posix.cpp, system_win32.cpp).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zolcfg::system {

// The file name of the driver library.
extern const char* const kDriverFileName;
// Where the driver's temporary folder is, as a person would look it up.
extern const char* const kTemporaryFolder;

// The user's configuration folder when ZOL_CONFIG_DIR is not set (not created here), or, when
// the environment names none, why not: each variable it looks at, and that it is not set or not
// an absolute path.
struct UserFolder {
  std::filesystem::path folder;  // empty: none
  std::string whyNone;
};
UserFolder UserConfigFolder();
// The user's folder for state that programs keep between runs (not created here): on POSIX
// $XDG_STATE_HOME/zol, else ~/.local/state/zol, on Windows %LOCALAPPDATA%\zol; nothing when the
// environment names none.
std::optional<std::filesystem::path> UserStateFolder();

// Nothing when this process may list, read and create files in `folder`, or read `file`; else the
// system's reason.
std::optional<std::string> FolderUnusable(const std::filesystem::path& folder);
std::optional<std::string> FileUnreadable(const std::filesystem::path& file);

// The folder of this program; empty when the system does not tell.
std::filesystem::path ThisProgramFolder();

// Collation in the user's locale with letter case ignored: -1, 0 or 1.
int CompareNamesInUserLocale(std::u16string_view a, std::u16string_view b);

}  // namespace zolcfg::system
