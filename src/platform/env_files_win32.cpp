// The file services of Win32Env.
#include "platform/win32_env.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/new_file_name.h"
#include "platform/win32_text.h"

namespace zol::platform {
namespace {

constexpr std::string_view kSeparators = "\\/";
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The byte every lock covers: beyond the end of any file, so that it never stands in the way of
// reading or writing the content.
constexpr uint64_t kLockOffset = uint64_t{1} << 62;
// Seconds between 1601-01-01 (FILETIME) and 1970-01-01.
constexpr int64_t kEpochDifference = 11644473600;
// Bytes asked of ReadFile and WriteFile at once (their counts are 32-bit).
constexpr DWORD kChunk = DWORD{1} << 20;

// Rename flags of FILE_RENAME_INFO used as FileRenameInfoEx (older headers lack them).
constexpr DWORD kRenameReplaceIfExists = 0x1;
constexpr DWORD kRenamePosixSemantics = 0x2;
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD kErrorDiskQuotaExceeded = 1295;
// How long a rename waits for others to close the file it replaces.
constexpr auto kRenameWait = std::chrono::seconds(2);

HANDLE ToHandle(int value) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(value)); }
int FromHandle(HANDLE handle) { return static_cast<int>(reinterpret_cast<intptr_t>(handle)); }

void Close(int& handle) {
  if (handle != -1) ::CloseHandle(ToHandle(handle));
  handle = -1;
}

FsStatus StatusOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_DIRECTORY:
      return FsStatus::NotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
      return FsStatus::AccessDenied;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return FsStatus::Exists;
    case ERROR_WRITE_PROTECT:
      return FsStatus::ReadOnly;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kErrorDiskQuotaExceeded:
      return FsStatus::NoSpace;
    case ERROR_FILE_TOO_LARGE:
      return FsStatus::TooLarge;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return FsStatus::Busy;
    default:
      return FsStatus::IoError;
  }
}

FsStatus LastStatus() { return StatusOf(::GetLastError()); }

// A failed write or flush: a full disk and a file too large are told apart from other failures.
FsStatus WriteFailure(DWORD error) {
  FsStatus status = StatusOf(error);
  return status == FsStatus::NoSpace || status == FsStatus::TooLarge ? status : FsStatus::IoError;
}

void SplitTime(const LARGE_INTEGER& time, int64_t& seconds, int64_t& nanoseconds) {
  const int64_t ticks = time.QuadPart;  // 100 ns since 1601
  seconds = ticks / 10000000 - kEpochDifference;
  nanoseconds = (ticks % 10000000) * 100;
}

LARGE_INTEGER FromFileTime(const FILETIME& time) {
  LARGE_INTEGER value;
  value.LowPart = time.dwLowDateTime;
  value.HighPart = static_cast<LONG>(time.dwHighDateTime);
  return value;
}

// What a stamp shows of the attributes: a folder, and the read-only attribute as the lack of
// write bits (the only permission the file itself carries; access rights are the folder's ACLs).
void SetKind(FileStamp& stamp, DWORD attributes, bool disk) {
  stamp.folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  stamp.regular = disk && !stamp.folder;
  stamp.mode = stamp.folder ? 0777 : (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
}

bool StampOf(HANDLE handle, FileStamp& stamp) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) return false;
  stamp = {};
  stamp.device = info.dwVolumeSerialNumber;
  stamp.inode = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  stamp.size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  SplitTime(FromFileTime(info.ftLastWriteTime), stamp.modifiedSeconds, stamp.modifiedNanoseconds);
  // The change time moves with renames and attribute changes as well; where the file system has
  // none, the last write stands for it.
  FILE_BASIC_INFO basic{};
  if (::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
    SplitTime(basic.ChangeTime, stamp.changedSeconds, stamp.changedNanoseconds);
  } else {
    stamp.changedSeconds = stamp.modifiedSeconds;
    stamp.changedNanoseconds = stamp.modifiedNanoseconds;
  }
  SetKind(stamp, info.dwFileAttributes, ::GetFileType(handle) == FILE_TYPE_DISK);
  return true;
}

// Opens `path` (links followed; a folder too, for its attributes) with `access`, sharing all.
HANDLE Open(const std::string& path, DWORD access, DWORD disposition = OPEN_EXISTING,
            DWORD flags = FILE_ATTRIBUTE_NORMAL) {
  const std::wstring wide = WideFromUtf8(path);
  if (wide.empty()) {
    ::SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  return ::CreateFileW(wide.c_str(), access, kShareAll, nullptr, disposition, flags, nullptr);
}

bool SameFile(HANDLE handle, const std::string& path) {
  FileStamp byHandle;
  FileStamp byName;
  HANDLE named = Open(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
  if (named == INVALID_HANDLE_VALUE) return false;
  const bool same = StampOf(handle, byHandle) && StampOf(named, byName) &&
                    byHandle.device == byName.device && byHandle.inode == byName.inode;
  ::CloseHandle(named);
  return same;
}

// Takes the lock byte of `handle` if it is free.
bool TryLock(HANDLE handle) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(kLockOffset);
  at.OffsetHigh = static_cast<DWORD>(kLockOffset >> 32);
  const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY;
  return ::LockFileEx(handle, flags, 0, 1, 0, &at) != 0;
}

bool IsLockBusy(DWORD error) { return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING; }

uint64_t RandomNumber(Env& env) {
  uint64_t value = 0;
  if (!env.FillRandom(reinterpret_cast<uint8_t*>(&value), sizeof value)) {
    // Names only have to differ; a clash is caught by CREATE_NEW and another name tried.
    value = (static_cast<uint64_t>(::GetCurrentProcessId()) << 32) ^ ::GetTickCount64() ^
            reinterpret_cast<uintptr_t>(&value);
  }
  return value;
}

// A second handle on the file of `handle` with DELETE access, for as long as a rename or a removal
// takes; INVALID_HANDLE_VALUE when the system refuses it.
HANDLE WithDeleteAccess(HANDLE handle) { return ::ReOpenFile(handle, DELETE, kShareAll, 0); }

// Removes the file of `handle` through it, so that nothing else that took the name can be hit.
bool RemoveByHandle(HANDLE handle) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

// Renames the open file `handle` to `target`, replacing it when asked, with POSIX semantics: the
// target is replaced even while readers have it open (Windows 10 1709 and later on NTFS). False,
// with the error, where the system or the file system does not offer it.
bool RenameByHandle(HANDLE handle, const std::wstring& target, bool mayReplace) {
  const size_t nameBytes = target.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  // The flags share the place of ReplaceIfExists in the extended form.
  const DWORD flags = kRenamePosixSemantics | (mayReplace ? kRenameReplaceIfExists : 0);
  std::memcpy(buffer.data(), &flags, sizeof flags);
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(nameBytes);
  std::memcpy(info->FileName, target.data(), nameBytes);
  return ::SetFileInformationByHandle(handle, kFileRenameInfoEx, info,
                                      static_cast<DWORD>(buffer.size())) != 0;
}

// Reads the regular file open as `handle`, of `size` bytes, from where its file pointer stands to
// its end. TooLarge before anything is read when it holds more than `maxBytes`, and while reading
// when it grows beyond that. `bytes` is empty unless Ok.
FsStatus ReadToEnd(HANDLE handle, uint64_t size, size_t maxBytes, std::string& bytes) {
  bytes.clear();
  if (size > maxBytes) return FsStatus::TooLarge;
  bytes.reserve(static_cast<size_t>(size));
  std::vector<char> buffer(65536);
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(handle, buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr)) {
      bytes.clear();
      return ::GetLastError() == ERROR_LOCK_VIOLATION ? FsStatus::Busy : FsStatus::IoError;
    }
    if (n == 0) return FsStatus::Ok;
    if (n > maxBytes - bytes.size()) {
      bytes.clear();
      return FsStatus::TooLarge;
    }
    bytes.append(buffer.data(), n);
  }
}

// Removes each file in `folder` whose name starts with `prefix` and that `wanted` takes, when its
// maker is gone: a regular file (no folder, no reparse point) whose lock is free, since its maker
// holds it while it lives. It is removed through the handle that checked it, so that it is the
// file that was checked.
template <class Wanted>
void RemoveUnlocked(const std::string& folder, const std::string& prefix, const Wanted& wanted) {
  const std::wstring pattern = WideFromUtf8(JoinFolder(folder, prefix + "*"));
  if (pattern.empty()) return;
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  std::vector<std::string> candidates;
  do {
    const std::string name = Utf8FromWide(found.cFileName);
    const DWORD skipped = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    if ((found.dwFileAttributes & skipped) == 0 && wanted(name))
      candidates.push_back(JoinFolder(folder, name));
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  for (const std::string& path : candidates) {
    HANDLE handle = Open(path, GENERIC_READ | DELETE, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle == INVALID_HANDLE_VALUE) continue;
    FileStamp stamp;
    if (StampOf(handle, stamp) && stamp.regular && TryLock(handle)) RemoveByHandle(handle);
    ::CloseHandle(handle);
  }
}

// Makes the user's folder for temporary files, `path`, when missing. AccessDenied when something
// else has the name (a file, or a link or other reparse point, which could lead elsewhere).
FsStatus MakeUserFolder(const std::string& path) {
  const std::wstring wide = WideFromUtf8(path);
  if (wide.empty()) return FsStatus::NotFound;
  if (!::CreateDirectoryW(wide.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
    return LastStatus();
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastStatus();
  const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
  return folder ? FsStatus::Ok : FsStatus::AccessDenied;
}

}  // namespace

std::string Win32Env::LockFilePath(const std::string& target) {
  return JoinFolder(FolderOf(target), LockFileName(NewFilePrefix(target)));
}

std::string Win32Env::NewFilePrefix(const std::string& target) {
  return platform::NewFilePrefix(target, kSeparators, true);
}

FsStatus Win32Env::Stat(const std::string& path, FileStamp& stamp) {
  HANDLE handle = Open(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // A file some process holds without sharing still shows its attributes by name.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    const std::wstring wide = WideFromUtf8(path);
    if (error != ERROR_SHARING_VIOLATION ||
        !::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data))
      return StatusOf(error);
    stamp = {};
    stamp.size = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    SplitTime(FromFileTime(data.ftLastWriteTime), stamp.modifiedSeconds, stamp.modifiedNanoseconds);
    stamp.changedSeconds = stamp.modifiedSeconds;
    stamp.changedNanoseconds = stamp.modifiedNanoseconds;
    SetKind(stamp, data.dwFileAttributes, true);
    return FsStatus::Ok;
  }
  const bool ok = StampOf(handle, stamp);
  ::CloseHandle(handle);
  return ok ? FsStatus::Ok : FsStatus::IoError;
}

FsStatus Win32Env::Read(const std::string& path, size_t maxBytes, std::string& bytes,
                        FileStamp& stamp) {
  bytes.clear();
  HANDLE handle = Open(path, GENERIC_READ);
  if (handle == INVALID_HANDLE_VALUE) return LastStatus();
  // The stamp is taken before reading: should the file change while it is read, the next stat
  // differs from it and the content is read again.
  FsStatus status = FsStatus::IoError;
  FileStamp opened;
  if (StampOf(handle, opened) && opened.regular) {
    status = ReadToEnd(handle, opened.size, maxBytes, bytes);
    if (status == FsStatus::Ok) stamp = opened;
  }
  ::CloseHandle(handle);
  return status;
}

FsStatus Win32Env::ResolveLinks(const std::string& path, std::string& target, FileStamp* found) {
  if (path.empty()) return FsStatus::NotFound;
  // A file that is there is asked for its final path; for a new file its folder is, and the name
  // goes below that.
  std::string name;
  FileStamp there;  // all zero for a new file
  HANDLE handle = Open(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (handle != INVALID_HANDLE_VALUE && found != nullptr && !StampOf(handle, there)) {
    ::CloseHandle(handle);
    return FsStatus::IoError;
  }
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) return StatusOf(error);
    const std::string folder = FolderOf(path);
    const size_t separator = path.find_last_of(kSeparators);
    name = separator == std::string::npos ? path.substr(path.find(':') + 1)
                                          : path.substr(separator + 1);
    handle = Open(folder, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (handle == INVALID_HANDLE_VALUE) return LastStatus();
    FileStamp stamp;
    if (!StampOf(handle, stamp) || !stamp.folder) {
      ::CloseHandle(handle);
      return FsStatus::NotFound;
    }
  }
  std::wstring final(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n =
        ::GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()),
                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) {
      ::CloseHandle(handle);
      return FsStatus::IoError;
    }
    if (n < final.size()) {
      final.resize(n);
      break;
    }
    final.resize(n + 1);
  }
  ::CloseHandle(handle);
  // The system answers "\\?\C:\..." or "\\?\UNC\server\share\...": the usual forms are "C:\..."
  // and "\\server\share\...".
  if (final.starts_with(L"\\\\?\\UNC\\")) {
    final = L"\\\\" + final.substr(8);
  } else if (final.starts_with(L"\\\\?\\")) {
    final = final.substr(4);
  }
  std::string resolved = Utf8FromWide(final);
  target = name.empty() ? resolved : JoinFolder(resolved, name);
  if (found != nullptr) *found = there;
  return FsStatus::Ok;
}

FsStatus Win32Env::Lock(const std::string& path, std::chrono::milliseconds timeout,
                        FileLock& lock) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  FileStamp named;
  if (FsStatus status = Stat(path, named); status != FsStatus::Ok) return status;
  if (!named.regular) return FsStatus::IoError;
  if ((named.mode & 0222) == 0) return FsStatus::ReadOnly;
  auto pause = std::chrono::microseconds(200);
  // Waits a little before the next try; false when the deadline has passed.
  auto wait = [&] {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::microseconds(10000));
    return true;
  };
  // Whether the process may write the file: opened for writing and closed again, since a handle
  // held on the target would keep the writer's own rename from replacing it.
  for (;;) {
    HANDLE probe = Open(path, GENERIC_READ | GENERIC_WRITE);
    if (probe != INVALID_HANDLE_VALUE) {
      ::CloseHandle(probe);
      break;
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return FsStatus::Stale;
    if (error == ERROR_ACCESS_DENIED) {
      // A file the process may write but not read cannot be edited, but it is not read-only.
      HANDLE reader = Open(path, GENERIC_READ);
      if (reader == INVALID_HANDLE_VALUE) return FsStatus::AccessDenied;
      ::CloseHandle(reader);
      return FsStatus::ReadOnly;
    }
    if (error == ERROR_WRITE_PROTECT) return FsStatus::ReadOnly;
    // A process that opened the file without sharing it (an editor, a copy) holds it as a lock
    // would.
    if (error != ERROR_SHARING_VIOLATION) return StatusOf(error);
    if (!wait()) return FsStatus::Busy;
  }
  HANDLE handle = Open(LockFilePath(path), GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  if (handle == INVALID_HANDLE_VALUE) {
    const FsStatus status = LastStatus();
    return status == FsStatus::ReadOnly ? FsStatus::AccessDenied : status;
  }
  while (!TryLock(handle)) {
    if (!IsLockBusy(::GetLastError())) {
      ::CloseHandle(handle);
      return FsStatus::IoError;
    }
    if (!wait()) {
      ::CloseHandle(handle);
      return FsStatus::Busy;
    }
  }
  // The writer that held the lock may have removed the file, or replaced it by a read-only one;
  // the stamp is that of the file there now, which no other writer changes until Unlock.
  FileStamp stamp;
  const FsStatus status = Stat(path, stamp);
  if (status != FsStatus::Ok || !stamp.regular) {
    ::CloseHandle(handle);
    return status == FsStatus::NotFound || status == FsStatus::Ok ? FsStatus::Stale : status;
  }
  if ((stamp.mode & 0222) == 0) {
    ::CloseHandle(handle);
    return FsStatus::ReadOnly;
  }
  lock.handle = FromHandle(handle);
  lock.stamp = stamp;
  return FsStatus::Ok;
}

void Win32Env::Unlock(FileLock& lock) { Close(lock.handle); }

FsStatus Win32Env::CreateBeside(const std::string& target, const FileStamp*, NewFile& file) {
  // The permissions of a new file come from its folder's ACL on Windows; the target's write bits
  // are all a stamp has of its own, and a locked target has them, so `keep` asks for nothing here.
  const std::string folder = FolderOf(target);
  const std::string prefix = NewFilePrefix(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = JoinFolder(folder, NewFileName(prefix, RandomNumber(*this)));
    // Without DELETE access, which would keep out every opener that does not share deletion,
    // after the rename too (WithDeleteAccess gives it for a moment).
    HANDLE handle = Open(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      const FsStatus status = StatusOf(error);
      return status == FsStatus::ReadOnly || status == FsStatus::Busy ? FsStatus::AccessDenied
                                                                      : status;
    }
    // Locked at once, so that another writer's clean-up leaves it alone. Should a clean-up have
    // got in first (it took the lock or removed the name), start over with another name.
    if (!TryLock(handle) || !SameFile(handle, path)) {
      ::CloseHandle(handle);
      continue;
    }
    file.handle = FromHandle(handle);
    file.path = path;
    return FsStatus::Ok;
  }
  return FsStatus::IoError;
}

FsStatus Win32Env::Write(NewFile& file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD n = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), kChunk));
    if (!::WriteFile(ToHandle(file.handle), bytes.data(), chunk, &n, nullptr))
      return WriteFailure(::GetLastError());
    if (n == 0) return FsStatus::IoError;
    bytes.remove_prefix(n);
  }
  return FsStatus::Ok;
}

FsStatus Win32Env::Flush(NewFile& file) {
  if (flushing_ == Flushing::Off) return FsStatus::Ok;
  return ::FlushFileBuffers(ToHandle(file.handle)) ? FsStatus::Ok : WriteFailure(::GetLastError());
}

FsStatus Win32Env::Rename(NewFile& file, const std::string& target, bool mayReplace) {
  const std::wstring to = WideFromUtf8(target);
  const std::wstring from = WideFromUtf8(file.path);
  if (to.empty() || from.empty()) return FsStatus::NotFound;
  HANDLE renamer = WithDeleteAccess(ToHandle(file.handle));
  const bool renamed = renamer != INVALID_HANDLE_VALUE && RenameByHandle(renamer, to, mayReplace);
  DWORD error = ::GetLastError();
  if (renamer != INVALID_HANDLE_VALUE) ::CloseHandle(renamer);
  if (!renamed) {
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return FsStatus::Exists;
    // Older systems and other file systems know only the plain rename, which cannot replace a
    // file while anyone has it open: a reader has it for a moment, so that is waited out for a
    // while. WRITE_THROUGH returns only once the rename is on disk.
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (mayReplace ? MOVEFILE_REPLACE_EXISTING : 0);
    const auto deadline = std::chrono::steady_clock::now() + kRenameWait;
    auto pause = std::chrono::milliseconds(1);
    while (!::MoveFileExW(from.c_str(), to.c_str(), flags)) {
      error = ::GetLastError();
      if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) return StatusOf(error);
      FileStamp stamp;
      if (Stat(target, stamp) == FsStatus::Ok && (stamp.folder || (stamp.mode & 0222) == 0))
        return stamp.folder ? FsStatus::AccessDenied : FsStatus::ReadOnly;
      if (std::chrono::steady_clock::now() >= deadline) return FsStatus::Busy;
      std::this_thread::sleep_for(pause);
      pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
  }
  file.path.clear();
  return FsStatus::Ok;
}

void Win32Env::Discard(NewFile& file) {
  HANDLE remover = INVALID_HANDLE_VALUE;
  if (!file.path.empty() && file.handle != -1) remover = WithDeleteAccess(ToHandle(file.handle));
  const bool removed = remover != INVALID_HANDLE_VALUE && RemoveByHandle(remover);
  if (remover != INVALID_HANDLE_VALUE) ::CloseHandle(remover);
  Close(file.handle);
  if (!removed && !file.path.empty()) {
    const std::wstring wide = WideFromUtf8(file.path);
    ::DeleteFileW(wide.c_str());
  }
  file.path.clear();
}

FsStatus Win32Env::FlushFolder(const std::string&) {
  // A folder cannot be flushed on Windows (FlushFileBuffers needs write access to it, which only
  // an administrator gets); Rename asks for the rename to be on disk before it returns instead.
  return FsStatus::Ok;
}

void Win32Env::RemoveLeftovers(const std::string& target) {
  const std::string prefix = NewFilePrefix(target);
  if (!Exists(target)) return;
  // A file's owner is not compared: a new file's permissions come from its folder's ACL.
  RemoveUnlocked(FolderOf(target), prefix,
                 [&](const std::string& name) { return IsNewFileName(name, prefix); });
}

FsStatus Win32Env::CreateTempFile(const std::string& folder, const std::string& prefix,
                                  NewFile& file) {
  if (WideFromUtf8(folder).empty()) return FsStatus::NotFound;
  // A folder of the library's own in the user's temporary folder, so that the clean-up meets no
  // other program's files of the same prefix.
  const std::string userFolder = UserTempFolder(folder);
  if (FsStatus status = MakeUserFolder(userFolder); status != FsStatus::Ok) return status;
  RemoveUnlocked(userFolder, prefix,
                 [&](const std::string& name) { return IsTempFileName(name, prefix); });
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = JoinFolder(userFolder, TempFileName(prefix, RandomNumber(*this)));
    HANDLE handle = Open(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      return StatusOf(error);
    }
    // Locked at once, so that the clean-up of another process leaves it alone. Should one have got
    // in first (it took the lock or removed the name), start over with another name.
    if (!TryLock(handle) || !SameFile(handle, path)) {
      ::CloseHandle(handle);
      continue;
    }
    file.handle = FromHandle(handle);
    file.path = path;
    return FsStatus::Ok;
  }
  return FsStatus::IoError;
}

FsStatus Win32Env::ReadBack(NewFile& file, size_t maxBytes, std::string& bytes) {
  bytes.clear();
  const HANDLE handle = ToHandle(file.handle);
  FileStamp stamp;
  LARGE_INTEGER start{};
  if (!StampOf(handle, stamp) || !::SetFilePointerEx(handle, start, nullptr, FILE_BEGIN))
    return FsStatus::IoError;
  return ReadToEnd(handle, stamp.size, maxBytes, bytes);
}

FsStatus Win32Env::RemoveFile(const std::string& path) {
  const std::wstring wide = WideFromUtf8(path);
  if (wide.empty()) return FsStatus::NotFound;
  if (::DeleteFileW(wide.c_str())) return FsStatus::Ok;
  const DWORD error = ::GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FsStatus::Ok
                                                                        : StatusOf(error);
}

}  // namespace zol::platform
