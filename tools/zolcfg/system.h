// What zolcfg asks of the operating system: the default configuration folder, whether a folder or
// file may be used, its own folder, the driver library's file name, names compared the way the
// driver compares them, and for `zolcfg serve` random bytes, files' stamps, the stop signals, the
// listening socket's options and the user's browser. One implementation per system
// (system_posix.cpp, system_win32.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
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

// `count` bytes from the system's random source; throws std::runtime_error when it gives none.
std::string RandomBytes(std::size_t count);

// What tells one state of a file from the next: which file the path names (a file replaced by
// another is another file) and its size and modification time. Equal stamps: nothing seen changed.
struct FileStamp {
  bool exists = false;
  uint64_t device = 0, file = 0;
  uint64_t size = 0;
  int64_t modified = 0;  // in the system's own unit
  bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const std::filesystem::path& path);

// Makes the stop requests (SIGINT and SIGTERM; on Windows Ctrl+C, Ctrl+Break and the console's
// closing) wait for WaitForStop instead of ending the process. Call it before any thread starts,
// so that every thread leaves them to WaitForStop.
void HoldStopRequests();
// Waits until a stop request arrives or RequestStop is called (after HoldStopRequests).
void WaitForStop();
// Ends WaitForStop's wait, from any thread.
void RequestStop();

// Lets every thread of this process allocate from one memory pool. For a server whose threads take
// turns at one driver object: a pool per thread only holds memory that the others could reuse, so
// that the resident size grows with the number of threads that ever served a request.
void ShareOneMemoryPool();

// Sets the options of a listening TCP socket: its address may be bound again at once after the
// server ends, but not shared with another socket bound while it listens.
void PrepareListeningSocket(std::intptr_t socket);

// Starts the user's web browser on `url` and does not wait for it (xdg-open; on Windows the
// program the system opens URLs with); nothing, or why it could not be started.
std::optional<std::string> OpenInBrowser(const std::string& url);

}  // namespace zolcfg::system
