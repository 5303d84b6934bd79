#include "platform/posix_env.h"

#include "platform/new_file_name.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <string_view>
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

// Whether the entry `name` of the open folder `folder` is the file open as `fd`.
bool SameEntry(int fd, int folder, const char* name) {
  struct stat byHandle {};
  struct stat byName {};
  return ::fstat(fd, &byHandle) == 0 &&
         ::fstatat(folder, name, &byName, AT_SYMLINK_NOFOLLOW) == 0 &&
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

// Reads the whole regular file open as `fd`, whose stat is `st`, from its first byte. TooLarge
// before anything is read when it holds more than `maxBytes`, and while reading when it grows
// beyond that. `bytes` is empty unless Ok.
FsStatus ReadWhole(int fd, const struct stat& st, size_t maxBytes, std::string& bytes) {
  bytes.clear();
  if (static_cast<uint64_t>(st.st_size) > maxBytes) return FsStatus::TooLarge;
  bytes.reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(bytes.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n > 0 && static_cast<size_t>(n) <= maxBytes - bytes.size()) {
      bytes.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n == 0) return FsStatus::Ok;
    bytes.clear();
    return n < 0 ? FsStatus::IoError : FsStatus::TooLarge;
  }
}

// Removes each entry of `names` in the open folder `folder` that a maker of ours left when it
// died: a regular file owned by `owner` or `otherOwner` whose lock is free (its maker holds it
// while it lives). Each is checked and locked through one handle, and removed only while its name
// still names that file.
void RemoveUnlocked(int folder, const std::vector<std::string>& names, uid_t owner,
                    uid_t otherOwner) {
  for (const std::string& name : names) {
    int fd =
        ::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) continue;
    struct stat st {};
    const bool ours = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                      (st.st_uid == owner || st.st_uid == otherOwner);
    if (ours && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && SameEntry(fd, folder, name.c_str()))
      ::unlinkat(folder, name.c_str(), 0);
    ::close(fd);
  }
}

// The names in the open folder `folder` that `wanted` takes.
template <class Wanted>
std::vector<std::string> NamesIn(int folder, const Wanted& wanted) {
  std::vector<std::string> names;
  const int listed = ::dup(folder);
  DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
  if (!dir) {
    if (listed >= 0) ::close(listed);
    return names;
  }
  while (struct dirent* entry = ::readdir(dir)) {
    if (wanted(std::string_view(entry->d_name))) names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  return names;
}

// Whether the symbolic link `link` in the folder `folder` may be followed: not when the folder
// has the sticky bit and every user may write it, unless the link belongs to this process's user
// or to the folder's owner. That is the rule of the kernel's protected symbolic links: in such a
// folder another user may have put the link to send a write to a file of their choosing.
FsStatus MayFollow(const struct stat& link, const std::string& folder) {
  if (link.st_uid == ::geteuid()) return FsStatus::Ok;
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return StatusOf(errno);
  if ((st.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return FsStatus::Ok;
  return st.st_uid == link.st_uid ? FsStatus::Ok : FsStatus::AccessDenied;
}

// The write bits that the lock file `lock` of the file `file` may grant: those of the file, so
// that exactly the users who may write the file may open its lock file. The group's only when the
// lock file has the file's group, or when every user may write the file anyway.
mode_t LockFileBits(const struct stat& lock, const struct stat& file) {
  mode_t bits = file.st_mode & 0222;
  if (lock.st_gid != file.st_gid && (bits & S_IWOTH) == 0) bits &= ~static_cast<mode_t>(S_IWGRP);
  return bits;
}

// Opens the lock file of `target` (whose stat is `file`) for writing, making it when missing. It
// grants no read permission to anyone, so that no reader can open it to hold a lock (an flock, or
// a read lock of fcntl, needs only a descriptor open for reading), and write permission as
// LockFileBits says; its owner, or root, brings it in line with the file's permissions, which may
// have changed since it was made. AccessDenied when it is not a regular file, cannot be opened,
// or grants more than that.
FsStatus OpenLockFile(const std::string& target, const struct stat& file, int& fd) {
  const std::string path =
      JoinFolder(FolderOf(target), LockFileName(PosixEnv::NewFilePrefix(target)));
  const int flags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  for (int attempt = 0;; ++attempt) {
    // Made with the owner's write bit alone, so that nobody else opens it before its bits are set.
    fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, S_IWUSR);
    if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), flags);
    if (fd >= 0) break;
    const int error = errno;
    if (error == ENOENT && attempt < 3) continue;  // removed between the two opens
    if (error == EACCES || error == EPERM || error == ELOOP || error == EISDIR || error == ENXIO ||
        error == EROFS)
      return FsStatus::AccessDenied;
    return StatusOf(error);
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      (st.st_uid == ::geteuid() || ::geteuid() == 0)) {
    const bool root = ::geteuid() == 0;
    if (st.st_gid != file.st_gid || (root && st.st_uid != file.st_uid)) {
      [[maybe_unused]] int ignored =
          ::fchown(fd, root ? file.st_uid : static_cast<uid_t>(-1), file.st_gid);
      ::fstat(fd, &st);
    }
    if ((st.st_mode & 07777) != LockFileBits(st, file)) {
      [[maybe_unused]] int ignored = ::fchmod(fd, LockFileBits(st, file));
      ::fstat(fd, &st);
    }
  }
  const bool sound = S_ISREG(st.st_mode) && (st.st_mode & 07555) == 0 &&
                     (st.st_mode & 0222 & ~LockFileBits(st, file)) == 0;
  if (!sound) CloseHandle(fd);
  return sound ? FsStatus::Ok : FsStatus::AccessDenied;
}

// Whether the process may open the file `path` for writing (opened and closed again). Stale when
// it is gone; AccessDenied when it may write but not read it, which is no read-only file.
FsStatus ProbeWritable(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd >= 0) {
    ::close(fd);
    return FsStatus::Ok;
  }
  int error = errno;
  if (error == ENOENT) return FsStatus::Stale;
  if (error == EACCES && ::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0)
    return FsStatus::AccessDenied;
  if (error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY)
    return FsStatus::ReadOnly;
  return StatusOf(error);
}

// Opens this user's folder for temporary files, `path`, making it (mode 0700) when missing. It is
// used only when it is a folder (not a link) of this user's with mode 0700, which its bits are
// set to first should they differ (the umask may have taken the owner's own away, and another
// program opened it up). AccessDenied otherwise; NotFound when the folder above it is missing.
FsStatus OpenUserFolder(const std::string& path, int& folder) {
  if (::mkdir(path.c_str(), S_IRWXU) != 0 && errno != EEXIST) return StatusOf(errno);
  folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0)
    return errno == ELOOP || errno == ENOTDIR ? FsStatus::AccessDenied : StatusOf(errno);
  struct stat st {};
  const auto own = [&] {
    return ::fstat(folder, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
  };
  // The bits are set through the folder that was opened, so that nothing put at its name since is
  // touched; a change that fails leaves bits that the check below refuses.
  bool sound = own();
  if (sound && (st.st_mode & 07777) != S_IRWXU) sound = ::fchmod(folder, S_IRWXU) == 0 && own();
  sound = sound && (st.st_mode & 07777) == S_IRWXU;
  if (!sound) CloseHandle(folder);
  return sound ? FsStatus::Ok : FsStatus::AccessDenied;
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
  FsStatus status = FsStatus::IoError;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    status = ReadWhole(fd, st, maxBytes, bytes);
    if (status == FsStatus::Ok) stamp = StampOf(st);
  }
  ::close(fd);
  return status;
}

FsStatus PosixEnv::ResolveLinks(const std::string& path, std::string& target, FileStamp* found) {
  if (path.empty()) return FsStatus::NotFound;
  std::string current = path;
  for (int hop = 0;; ++hop) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0) {
      if (errno != ENOENT) return StatusOf(errno);
      break;  // nothing there yet: a new file goes here
    }
    if (!S_ISLNK(st.st_mode)) {
      // Something is there, so its folder is one: only a name nothing bears needs it asked.
      target = current;
      if (found != nullptr) *found = StampOf(st);
      return FsStatus::Ok;
    }
    if (hop == kMaxLinkHops) return FsStatus::IoError;
    // The kernel applies this rule only to the links it follows itself, and only where it is
    // switched on; the links followed here by hand must not get past it.
    if (FsStatus status = MayFollow(st, FolderOf(current)); status != FsStatus::Ok) return status;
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
  if (found != nullptr) *found = FileStamp{};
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
  if (FsStatus status = ProbeWritable(path); status != FsStatus::Ok) return status;
  // The lock is not taken on the file itself: every user who may read a file may open it and
  // hold any lock on it, and would keep every writer out.
  int fd = -1;
  if (FsStatus status = OpenLockFile(path, st, fd); status != FsStatus::Ok) return status;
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
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::microseconds(10000));
  }
  // The writer that held the lock may have removed the file, or replaced it by a read-only one;
  // the stamp is that of the file there now, which no other writer changes until Unlock.
  const int error = ::stat(path.c_str(), &st) == 0 ? 0 : errno;
  FsStatus status = FsStatus::Ok;
  if (error != 0) {
    status = error == ENOENT ? FsStatus::Stale : StatusOf(error);
  } else if (!S_ISREG(st.st_mode)) {
    status = FsStatus::Stale;
  } else if ((st.st_mode & 0222) == 0) {
    status = FsStatus::ReadOnly;
  }
  if (status != FsStatus::Ok) {
    CloseHandle(fd);
    return status;
  }
  lock.handle = fd;
  lock.stamp = StampOf(st);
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
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                    keep ? 0600 : 0666);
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
  } else if (::renameat2(AT_FDCWD, file.path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) !=
             0) {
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
  const std::string prefix = NewFilePrefix(target);
  struct stat targetStat {};
  if (::stat(target.c_str(), &targetStat) != 0) return;
  int folder = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  // A writer of ours made a regular file, owned by its user or given the target's owner.
  RemoveUnlocked(
      folder, NamesIn(folder, [&](std::string_view name) { return IsNewFileName(name, prefix); }),
      ::geteuid(), targetStat.st_uid);
  ::close(folder);
}

FsStatus PosixEnv::CreateTempFile(const std::string& folder, const std::string& prefix,
                                  NewFile& file) {
  if (folder.empty()) return FsStatus::NotFound;
  // A folder of the user's own: in a temporary folder that others may write, a file made there
  // could be renamed away and a link put at its name between the write and the host's read.
  const std::string userFolder = UserTempFolder(folder);
  int dir = -1;
  if (FsStatus status = OpenUserFolder(userFolder, dir); status != FsStatus::Ok) return status;
  const uid_t user = ::geteuid();
  RemoveUnlocked(dir,
                 NamesIn(dir, [&](std::string_view name) { return IsTempFileName(name, prefix); }),
                 user, user);
  FsStatus status = FsStatus::IoError;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = TempFileName(prefix, RandomNumber());
    int fd = ::openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      S_IRUSR | S_IWUSR);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      status = StatusOf(errno);
      break;
    }
    // Locked at once, so that the clean-up of another process leaves it alone. Should one have got
    // in first (it took the lock or removed the name), start over with another name. The bits
    // are set again, since the umask may have taken some of them away.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !SameEntry(fd, dir, name.c_str())) {
      CloseHandle(fd);
      continue;
    }
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
      ::unlinkat(dir, name.c_str(), 0);
      CloseHandle(fd);
      break;
    }
    file.handle = fd;
    file.path = JoinFolder(userFolder, name);
    status = FsStatus::Ok;
    break;
  }
  ::close(dir);
  return status;
}

FsStatus PosixEnv::ReadBack(NewFile& file, size_t maxBytes, std::string& bytes) {
  bytes.clear();
  struct stat st {};
  if (::fstat(file.handle, &st) != 0) return FsStatus::IoError;
  return ReadWhole(file.handle, st, maxBytes, bytes);
}

FsStatus PosixEnv::RemoveFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0 || errno == ENOENT ? FsStatus::Ok : StatusOf(errno);
}

}  // namespace zol::platform
