// The environment of env.h on a POSIX system (env_files_posix.cpp, env_process_posix.cpp).
#pragma once

#include "platform/env.h"

namespace zol::platform {

// The lock of a file is an flock() lock on its lock file beside it, ".zolini-<target name>.lock"
// (made on first use and left in place; removing it would let two writers lock two files of the
// same name), not on the file itself: every user who may read a file can open it and hold an
// flock() or an fcntl() read lock on it, which would keep every writer out. The lock file grants
// write permission to the users who may write the file and read permission to nobody, so only
// they can open it. One lock per open file description, dropped by the kernel when the holder
// dies. A new file is named ".zolini-<target name>-<16 lower-case hexadecimal digits>.tmp" in the
// target's folder and is itself flock()ed while its writer lives, so that the next writer can tell
// a leftover from a file still being written.
//
// A symbolic link that ResolveLinks follows by hand meets the kernel's protected-symlinks rule
// whatever the system's setting. Temporary files are made in the user's own folder below the
// temporary folder (mode 0700, "zolConfiguration-<uid>"), named "<prefix>" and six letters or
// digits, and flock()ed while their maker holds them open, so that the next maker removes what a
// killed process left.
//
// The process services read the process's own state: /proc/self/exe, getcwd, TMPDIR (when it
// names a folder, else /tmp), getenv, dladdr for the library folder (made absolute while
// the library is loaded when the loader named it by a relative path), LD_LIBRARY_PATH for the
// module search, getrandom. A test environment derives from this class to answer some of them
// itself; the module search and the temporary folder ask the virtual services, so they follow.
class PosixEnv : public Env {
 public:
  explicit PosixEnv(Flushing flushing = Flushing::On) : flushing_(flushing) {}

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

 private:
  Flushing flushing_;
};

}  // namespace zol::platform
