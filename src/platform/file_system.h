// The file services that the INI engine needs, behind one narrow interface.
//
// The engine never calls the operating system itself: it asks a FileSystem. The POSIX
// implementation (posix_file_system.h) is the real one; a test can put a variant in its place
// that fails chosen calls, to show that a failed write leaves the old file as it was.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zol::platform {

// Outcome of a file service.
enum class FsStatus {
  Ok,
  NotFound,      // the file (or, for a new file, its folder) does not exist
  Exists,        // a new file was to be created, but the name is taken
  ReadOnly,      // the file has no write permission bit, or the process may not write it
  AccessDenied,  // the process may not read the file or create files in its folder
  Busy,          // another process held the lock for the whole wait
  Stale,         // the name no longer names the file that was opened: look again
  NoSpace,       // the disk (or the user's quota) is full
  TooLarge,      // the file is larger than the caller takes, or than the file system allows
  StickyFolder,  // the folder has the sticky bit and the file belongs to another user
  IoError,       // any other failure of the system
};

// What one stat of a file shows. Two stamps are equal when nothing about the file changed that a
// stat can see: same file (device, inode), same size, same modification and change times.
struct FileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modifiedSeconds = 0;
  int64_t modifiedNanoseconds = 0;
  int64_t changedSeconds = 0;
  int64_t changedNanoseconds = 0;
  uint32_t mode = 0;  // permission bits (07777)
  uint32_t owner = 0;
  uint32_t group = 0;
  bool regular = false;  // a regular file (not a folder or device)

  bool SameContentAs(const FileStamp& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modifiedSeconds == other.modifiedSeconds && modifiedNanoseconds == other.modifiedNanoseconds &&
           changedSeconds == other.changedSeconds && changedNanoseconds == other.changedNanoseconds;
  }
};

// An exclusive lock on an existing file, held through an open handle. Give it back with Unlock.
struct FileLock {
  int handle = -1;
  FileStamp stamp;  // the locked file as it was when the lock was taken
};

// A new file being written beside its target. Discard it, or Replace/Publish it into place.
struct NewFile {
  int handle = -1;
  std::string path;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The stamp of `path` (links followed). NotFound when nothing is there.
  virtual FsStatus Stat(const std::string& path, FileStamp& stamp) = 0;
  // The whole content of the regular file `path` and the stamp of what was read. TooLarge, before
  // anything is allocated, when the file holds more than `maxBytes` (checked again while reading,
  // so a file that grows meanwhile is refused as well).
  virtual FsStatus Read(const std::string& path, size_t maxBytes, std::string& bytes,
                        FileStamp& stamp) = 0;
  // The path of the file that `path` finally names, every symbolic link on the way followed
  // (also when the last link points at a file that does not exist yet). NotFound when the folder
  // of that file does not exist.
  virtual FsStatus ResolveLinks(const std::string& path, std::string& target) = 0;

  // Takes the exclusive lock on the existing file `path` that every process using this library
  // honours, waiting at most `timeout` (then Busy). NotFound when there is no file; ReadOnly when
  // the file has no write bit or the process may not open it for writing; Stale when `path` was
  // replaced or removed while waiting.
  // The lock goes away when the holder dies.
  virtual FsStatus Lock(const std::string& path, std::chrono::milliseconds timeout, FileLock& lock) = 0;
  virtual void Unlock(FileLock& lock) = 0;

  // Creates a new, empty file beside `target` (same folder, recognisable name) that the next
  // writer can tell from a live one. `keep` (may be null) gives the permission bits and owner to
  // copy; without it the file gets the usual permissions of a new file. NotFound when the folder
  // is missing.
  virtual FsStatus CreateBeside(const std::string& target, const FileStamp* keep, NewFile& file) = 0;
  virtual FsStatus Write(NewFile& file, std::string_view bytes) = 0;
  // Flushes the new file's content to disk.
  virtual FsStatus Flush(NewFile& file) = 0;
  // Renames the new file over `target` (atomically replacing what is there), or, with
  // `mayReplace` false, only when `target` does not exist (else Exists). The handle stays open.
  virtual FsStatus Rename(NewFile& file, const std::string& target, bool mayReplace) = 0;
  // Closes the handle; removes the file unless it was renamed into place.
  virtual void Discard(NewFile& file) = 0;
  // Flushes the folder holding `path`, so that a rename in it is on disk.
  virtual FsStatus FlushFolder(const std::string& path) = 0;

  // Removes the new files that writers of `target` left behind when they died: only regular files
  // whose name has exactly the form CreateBeside gives, owned by this process's user or by the
  // target's owner (whom a replacement is given), and whose writer's lock is free. Call only while
  // holding the lock on `target`.
  virtual void RemoveLeftovers(const std::string& target) = 0;
};

}  // namespace zol::platform
