// The environment of env.h on Windows (env_files_win32.cpp, env_process_win32.cpp).
#pragma once

#include "platform/env.h"

namespace zol::platform {

// Paths are UTF-8 at the interface and UTF-16 towards the system; "/" and "\" both separate.
//
// The lock of a file is a LockFileEx lock on its lock file beside it, ".zolini-<target name>.lock"
// (hidden, made on first use and left in place), not on the file itself: a file that is open
// cannot be replaced by a rename on the systems without POSIX rename semantics (before Windows 10,
// other file systems than NTFS, Wine), and the writer holding the lock has to replace the file.
// Locks are dropped by the system when the holder dies. A new file is named
// ".zolini-<target name>-<16 lower-case hexadecimal digits>.tmp" in the target's folder, as on
// POSIX, and holds a lock while its writer lives. Locks cover one byte far beyond any content:
// Windows locks are mandatory, and a lock there excludes other lockers without stopping a reader.
// Every handle is opened with all three sharing modes, so that a reader stands as little as
// possible in the way of a rename; a new file's handle has no DELETE access (the rename and the
// removal take a second handle with it for a moment), so that it keeps out no reader that does
// not share deletion, before or after the rename.
//
// Temporary files are made in the library's folder "zolConfiguration" in the user's temporary
// folder, named "<prefix>" and six letters or digits, and hold a lock as new files do while their
// maker has them open, so that the next maker removes what a killed process left.
//
// File and lock handles are kept in the int of FileLock and NewFile: kernel handles fit 32 bits
// (the system keeps them so for 32-bit processes), and INVALID_HANDLE_VALUE is -1 there too.
//
// The process services ask the system: GetModuleFileNameW, GetCurrentDirectoryW, TMP or TEMP
// when they name a folder (else GetTempPathW), GetEnvironmentVariableW, BCryptGenRandom. A test
// environment derives from this class to answer some of them itself; the module search and the
// temporary folder ask the virtual services, so they follow.
class Win32Env : public Env {
 public:
  explicit Win32Env(Flushing flushing = Flushing::On) : flushing_(flushing) {}

  FsStatus Stat(const std::string& path, FileStamp& stamp) override;
  FsStatus Read(const std::string& path, size_t maxBytes, std::string& bytes,
                FileStamp& stamp) override;
  using Env::ResolveLinks;
  FsStatus ResolveLinks(const std::string& path, std::string& target, FileStamp* found) override;
  FsStatus Lock(const std::string& path, std::chrono::milliseconds timeout,
                FileLock& lock) override;
  void Unlock(FileLock& lock) override;
  FsStatus CreateBeside(const std::string& target, const FileStamp* keep, NewFile& file) override;
  FsStatus Write(NewFile& file, std::string_view bytes) override;
  FsStatus Flush(NewFile& file) override;
  FsStatus Rename(NewFile& file, const std::string& target, bool mayReplace) override;
  void Discard(NewFile& file) override;
  FsStatus FlushFolder(const std::string& path) override;
  void RemoveLeftovers(const std::string& target) override;
  FsStatus CreateTempFile(const std::string& folder, const std::string& prefix,
                          NewFile& file) override;
  FsStatus ReadBack(NewFile& file, size_t maxBytes, std::string& bytes) override;
  FsStatus RemoveFile(const std::string& path) override;

  std::string ExecutablePath() override;
  std::string LibraryFolder() override;
  std::string CurrentDirectory() override;
  std::string TempFolder() override;
  std::optional<std::string> Variable(const std::string& name) override;

  std::string FindModule(const std::string& name) override;
  void* FindSymbol(void* module, const char* name) override;

  RegistryStatus ReadRegistryKey(RegistryRoot root, std::u16string_view path,
                                 std::vector<RegistryValueData>& values) override;

  bool FillRandom(uint8_t* out, size_t count) override;
  std::chrono::steady_clock::time_point Now() override;

  // The name prefix of the new files written beside `target` (without the folder).
  static std::string NewFilePrefix(const std::string& target);
  // The lock file of `target`.
  static std::string LockFilePath(const std::string& target);

 private:
  Flushing flushing_;
};

}  // namespace zol::platform
