// The file services of file_system.h on a POSIX system.
#pragma once

#include "platform/file_system.h"

namespace zol::platform {

// Whether a write is flushed to disk (file and folder) before it counts as done.
enum class Flushing { On, Off };

// Locks are flock() locks on the file itself: one per open file description, shared by every
// process, dropped by the kernel when the holder dies, no lock file. A new file is named
// ".zolini-<target name>-<16 lower-case hexadecimal digits>.tmp" in the target's folder and is
// itself flock()ed while its writer lives, so that the next writer can tell a leftover from a file
// still being written.
class PosixFileSystem final : public FileSystem {
 public:
  explicit PosixFileSystem(Flushing flushing = Flushing::On) : flushing_(flushing) {}

  FsStatus Stat(const std::string& path, FileStamp& stamp) override;
  FsStatus Read(const std::string& path, size_t maxBytes, std::string& bytes,
                FileStamp& stamp) override;
  FsStatus ResolveLinks(const std::string& path, std::string& target) override;
  FsStatus Lock(const std::string& path, std::chrono::milliseconds timeout, FileLock& lock) override;
  void Unlock(FileLock& lock) override;
  FsStatus CreateBeside(const std::string& target, const FileStamp* keep, NewFile& file) override;
  FsStatus Write(NewFile& file, std::string_view bytes) override;
  FsStatus Flush(NewFile& file) override;
  FsStatus Rename(NewFile& file, const std::string& target, bool mayReplace) override;
  void Discard(NewFile& file) override;
  FsStatus FlushFolder(const std::string& path) override;
  void RemoveLeftovers(const std::string& target) override;

  // The name prefix of the new files written beside `target` (without the folder).
  static std::string NewFilePrefix(const std::string& target);

 private:
  Flushing flushing_;
};

}  // namespace zol::platform
