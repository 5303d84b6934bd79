#include "platform/posix_env.h"

#include "platform/new_file_name.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zol::platform {
namespace {

constexpr int kMaxLinkHops = 40;

FileStamp StampOf(const struct stat& st) {
  FileStamp s;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.size = static_cast<uint64_t>(st.st_size);
  s.modifiedSeconds = st.st_mtim.tv_sec;
  s.modifiedNanoseconds = st.st_mtim.tv_nsec;
  s.changedSeconds = st.st_ctim.tv_sec;
  s.changedNanoseconds = st.st_ctim.tv_nsec;
  s.mode = st.st_mode & 07777;
  s.owner = st.st_uid;
  s.group = st.st_gid;
  s.regular = S_ISREG(st.st_mode);
  s.folder = S_ISDIR(st.st_mode);
  return s;
}

FsStatus StatusOf(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return FsStatus::NotFound;
    case EACCES:
    case EPERM:
      return FsStatus::AccessDenied;
    case EEXIST:
      return FsStatus::Exists;
    case EROFS:
      return FsStatus::ReadOnly;
    case ENOSPC:
    case EDQUOT:
      return FsStatus::NoSpace;
    case EFBIG:
      return FsStatus::TooLarge;
    default:
      return FsStatus::IoError;
  }
}

bool SameFile(int fd, const std::string& path) {
  struct stat byHandle {};
  struct stat byName {};
  return ::fstat(fd, &byHandle) == 0 && ::lstat(path.c_str(), &byName) == 0 &&
         byHandle.st_dev == byName.st_dev && byHandle.st_ino == byName.st_ino;
}

void CloseHandle(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

uint64_t RandomNumber() {
  thread_local std::mt19937_64 generator{std::random_device{}() ^
                                         (static_cast<uint64_t>(::getpid()) << 32)};
  return generator();
}

// A failed write or flush: a full disk and a file too large for the file system are told apart
// from other failures of the system.
FsStatus WriteFailure(int error) {
  FsStatus status = StatusOf(error);
  return status == FsStatus::NoSpace || status == FsStatus::TooLarge ? status : FsStatus::IoError;
}

// A failed rename or unlink with EPERM in a folder with the sticky bit: only the owner of the file
// (or of the folder) may replace it there.
FsStatus PermissionStatus(int error, const std::string& folder) {
  struct stat st {};
  if (error == EPERM && ::stat(folder.c_str(), &st) == 0 && (st.st_mode & S_ISVTX) != 0)
    return FsStatus::StickyFolder;
  return StatusOf(error);
}

}  // namespace

std::string PosixEnv::NewFilePrefix(const std::string& target) {
  return platform::NewFilePrefix(target, "/", false);
}

FsStatus PosixEnv::Stat(const std::string& path, FileStamp& stamp) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return StatusOf(errno);
  stamp = StampOf(st);
  return FsStatus::Ok;
}

FsStatus PosixEnv::Read(const std::string& path, size_t maxBytes, std::string& bytes,
                               FileStamp& stamp) {
  bytes.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return StatusOf(errno);
  // The stamp is taken before reading: should the file change while it is read, the next stat
  // differs from it and the content is read again.
  struct stat st {};
  FsStatus status = FsStatus::Ok;
  if (::fstat(fd, &st) != 0) {
    status = FsStatus::IoError;
  } else if (!S_ISREG(st.st_mode)) {
    status = FsStatus::IoError;
  } else if (static_cast<uint64_t>(st.st_size) > maxBytes) {
    status = FsStatus::TooLarge;
  } else {
    stamp = StampOf(st);
    bytes.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        status = FsStatus::IoError;
        break;
      }
      if (n == 0) break;
      if (static_cast<size_t>(n) > maxBytes - bytes.size()) {
        status = FsStatus::TooLarge;
        break;
      }
      bytes.append(buffer, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  if (status != FsStatus::Ok) bytes.clear();
  return status;
}

FsStatus PosixEnv::ResolveLinks(const std::string& path, std::string& target) {
  if (path.empty()) return FsStatus::NotFound;
  std::string current = path;
  for (int hop = 0;; ++hop) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0) {
      if (errno != ENOENT) return StatusOf(errno);
      break;  // nothing there yet: a new file goes here
    }
    if (!S_ISLNK(st.st_mode)) break;
    if (hop == kMaxLinkHops) return FsStatus::IoError;
    std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
    ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
    if (n < 0) return StatusOf(errno);
    if (static_cast<size_t>(n) >= link.size()) return FsStatus::IoError;  // grew meanwhile
    link.resize(static_cast<size_t>(n));
    current = (!link.empty() && link[0] == '/') ? link : JoinFolder(FolderOf(current), link);
  }
  struct stat folder {};
  if (::stat(FolderOf(current).c_str(), &folder) != 0) return StatusOf(errno);
  if (!S_ISDIR(folder.st_mode)) return FsStatus::NotFound;
  target = current;
  return FsStatus::Ok;
}

FsStatus PosixEnv::Lock(const std::string& path, std::chrono::milliseconds timeout,
                               FileLock& lock) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return StatusOf(errno);
  if (!S_ISREG(st.st_mode)) return FsStatus::IoError;
  // No write bit at all is the read-only mark, even for a process that could write anyway.
  if ((st.st_mode & 0222) == 0) return FsStatus::ReadOnly;
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    int error = errno;
    if (error == ENOENT) return FsStatus::Stale;
    // A file the process may write but not read (write-only) cannot be edited, but it is not
    // read-only.
    if (error == EACCES && ::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0)
      return FsStatus::AccessDenied;
    if (error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY) return FsStatus::ReadOnly;
    return StatusOf(error);
  }
  auto pause = std::chrono::microseconds(200);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      CloseHandle(fd);
      return FsStatus::IoError;
    }
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      CloseHandle(fd);
      return FsStatus::Busy;
    }
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::microseconds(10000));
  }
  // A writer that held the lock may have renamed a new file over the name meanwhile: this lock
  // then guards a file nobody reads any more.
  struct stat byHandle {};
  struct stat byName {};
  if (::fstat(fd, &byHandle) != 0 || ::stat(path.c_str(), &byName) != 0 ||
      byHandle.st_dev != byName.st_dev || byHandle.st_ino != byName.st_ino) {
    CloseHandle(fd);
    return FsStatus::Stale;
  }
  if ((byHandle.st_mode & 0222) == 0) {
    CloseHandle(fd);
    return FsStatus::ReadOnly;
  }
  lock.handle = fd;
  lock.stamp = StampOf(byHandle);
  return FsStatus::Ok;
}

void PosixEnv::Unlock(FileLock& lock) { CloseHandle(lock.handle); }

FsStatus PosixEnv::CreateBeside(const std::string& target, const FileStamp* keep, NewFile& file) {
  const std::string folder = FolderOf(target);
  const std::string prefix = NewFilePrefix(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = JoinFolder(folder, NewFileName(prefix, RandomNumber()));
    // A replacement starts private and gets the old file's bits below; a file of its own gets
    // the process's usual bits for new files (the umask applies).
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, keep ? 0600 : 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return StatusOf(errno) == FsStatus::ReadOnly ? FsStatus::AccessDenied : StatusOf(errno);
    }
    // Locked at once, so that another writer's clean-up leaves it alone. Should a clean-up have
    // got in first (it took the lock or removed the name), start over with another name.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !SameFile(fd, path)) {
      CloseHandle(fd);
      continue;
    }
    file.handle = fd;
    file.path = path;
    if (keep) {
      // The owner where the process may set it; failing that, at least the group.
      struct stat st {};
      if (::fstat(fd, &st) == 0 && (st.st_uid != keep->owner || st.st_gid != keep->group) &&
          ::fchown(fd, keep->owner, keep->group) != 0) {
        [[maybe_unused]] int ignored = ::fchown(fd, static_cast<uid_t>(-1), keep->group);
      }
      if (::fchmod(fd, keep->mode & 07777) != 0) {
        Discard(file);
        return FsStatus::IoError;
      }
    }
    return FsStatus::Ok;
  }
  return FsStatus::IoError;
}

FsStatus PosixEnv::Write(NewFile& file, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(file.handle, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return WriteFailure(n < 0 ? errno : EIO);
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return FsStatus::Ok;
}

FsStatus PosixEnv::Flush(NewFile& file) {
  if (flushing_ == Flushing::Off) return FsStatus::Ok;
  // Space is allocated late on some file systems: a full disk may show only here.
  return ::fsync(file.handle) == 0 ? FsStatus::Ok : WriteFailure(errno);
}

FsStatus PosixEnv::Rename(NewFile& file, const std::string& target, bool mayReplace) {
  if (mayReplace) {
    if (::rename(file.path.c_str(), target.c_str()) != 0)
      return PermissionStatus(errno, FolderOf(target));
  } else if (::renameat2(AT_FDCWD, file.path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) return PermissionStatus(errno, FolderOf(target));
    // A file system without the no-replace rename: a hard link is created only where no name is.
    if (::link(file.path.c_str(), target.c_str()) != 0) return StatusOf(errno);
    ::unlink(file.path.c_str());
  }
  file.path.clear();
  return FsStatus::Ok;
}

void PosixEnv::Discard(NewFile& file) {
  if (!file.path.empty()) ::unlink(file.path.c_str());
  file.path.clear();
  CloseHandle(file.handle);
}

FsStatus PosixEnv::FlushFolder(const std::string& path) {
  if (flushing_ == Flushing::Off) return FsStatus::Ok;
  int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return StatusOf(errno);
  // Some file systems cannot flush a folder (EINVAL); their renames are as durable as they get.
  FsStatus status = (::fsync(fd) == 0 || errno == EINVAL) ? FsStatus::Ok : WriteFailure(errno);
  ::close(fd);
  return status;
}

void PosixEnv::RemoveLeftovers(const std::string& target) {
  const std::string folder = FolderOf(target);
  const std::string prefix = NewFilePrefix(target);
  struct stat targetStat {};
  if (::stat(target.c_str(), &targetStat) != 0) return;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> candidates;
  while (struct dirent* entry = ::readdir(dir)) {
    if (IsNewFileName(entry->d_name, prefix)) candidates.push_back(JoinFolder(folder, entry->d_name));
  }
  ::closedir(dir);
  for (const std::string& path : candidates) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    // A writer of ours made a regular file, owned by its user or given the target's owner; it is
    // gone when the file's lock is free, and only then is the file a leftover.
    struct stat st {};
    const bool ours = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                      (st.st_uid == ::geteuid() || st.st_uid == targetStat.st_uid);
    if (ours && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && SameFile(fd, path)) ::unlink(path.c_str());
    ::close(fd);
  }
}

FsStatus PosixEnv::CreateTempFile(const std::string& folder, const std::string& prefix,
                                  std::string& path) {
  path.clear();
  if (folder.empty()) return FsStatus::NotFound;
  const std::string pattern = JoinFolder(folder, prefix + "XXXXXX");
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return StatusOf(errno);
  ::close(fd);
  path = name.data();
  return FsStatus::Ok;
}

FsStatus PosixEnv::WriteWholeFile(const std::string& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return StatusOf(errno);
  FsStatus status = FsStatus::Ok;
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      status = n < 0 ? WriteFailure(errno) : FsStatus::IoError;
      break;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  if (::close(fd) != 0 && status == FsStatus::Ok) status = WriteFailure(errno);
  if (status != FsStatus::Ok) ::unlink(path.c_str());
  return status;
}

FsStatus PosixEnv::RemoveFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0 || errno == ENOENT ? FsStatus::Ok : StatusOf(errno);
}

}  // namespace zol::platform
