// The operating system as the library sees it: one object for every service the layers above use.
//
// Nothing above this folder calls the system itself. The driver object owns the environment it was
// created with and hands it down; the INI engine, the PE and registry readers, the configuration
// sources and the model reach files, folders, process paths, variables, modules, randomness and
// the clock, the registry only through it. PosixEnv (posix_env.h) is the real one. Tests wrap it
// (tests/common/env: faults injected at a chosen call; variables and paths set by the test) so
// that failure paths run deliberately.
//
// Threading: every service may be called from several threads at once. An environment keeps no
// state between calls except the caches attached to it (Attached), each made once under a lock.
// An environment outlives everything it was handed to.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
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
  bool folder = false;

  bool SameContentAs(const FileStamp& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modifiedSeconds == other.modifiedSeconds &&
           modifiedNanoseconds == other.modifiedNanoseconds &&
           changedSeconds == other.changedSeconds && changedNanoseconds == other.changedNanoseconds;
  }
};

// An exclusive lock on an existing file, held through an open handle. Give it back with Unlock.
struct FileLock {
  int handle = -1;
  FileStamp stamp;  // the locked file as it was when the lock was taken
};

// A new file, open for writing and reading: beside its target (Discard it, or Rename it into
// place), or a temporary file (Discard it when done).
struct NewFile {
  int handle = -1;
  std::string path;
};

// Whether a write is flushed to disk (file and folder) before it counts as done.
enum class Flushing { On, Off };

// The root keys of a registry.
enum class RegistryRoot : uint8_t { CurrentUser, LocalMachine, ClassesRoot, Users };

// One value of a registry key as the registry holds it: its name, its type number and its bytes.
struct RegistryValueData {
  std::u16string name;
  uint32_t type = 0;
  std::string data;
};

// Outcome of a read of the system's registry.
enum class RegistryStatus {
  Ok,
  Missing,           // no such key, or the process may not read its values
  NoSystemRegistry,  // this environment has no registry of the system's: the caller uses its own
};

class Env {
 public:
  Env() = default;
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;
  virtual ~Env();

  // The process's own environment (the system's, writes flushed to disk); it lives until the
  // library is unloaded or the process ends.
  static Env& Default();

  // --- Files and folders. Paths are UTF-8.

  // The stamp of `path` (links followed). NotFound when nothing is there.
  virtual FsStatus Stat(const std::string& path, FileStamp& stamp) = 0;
  // The whole content of the regular file `path` and the stamp of what was read. TooLarge, before
  // anything is allocated, when the file holds more than `maxBytes` (checked again while reading,
  // so a file that grows meanwhile is refused as well). `bytes` is empty unless Ok.
  virtual FsStatus Read(const std::string& path, size_t maxBytes, std::string& bytes,
                        FileStamp& stamp) = 0;
  // The path of the file that `path` finally names, every symbolic link on the way followed (also
  // when the last link points at a file that does not exist yet). NotFound when the folder of
  // that file does not exist. AccessDenied when one of those links lies in a folder that every
  // user may write and that has the sticky bit, and belongs neither to this process's user nor to
  // the folder's owner: another user may have put it there to have a write land on a file of
  // their choosing (the rule of the kernel's protected symbolic links, applied whatever the
  // system's setting). When Ok, `found` (if not null) is the stamp of what `target` names now, or
  // all zero when nothing is there.
  virtual FsStatus ResolveLinks(const std::string& path, std::string& target, FileStamp* found) = 0;
  // ResolveLinks without the stamp.
  FsStatus ResolveLinks(const std::string& path, std::string& target) {
    return ResolveLinks(path, target, nullptr);
  }

  // Takes the exclusive lock on the existing file `path` that every process using this library
  // honours, waiting at most `timeout` (then Busy). On POSIX systems only a user who may write
  // `path` can take or hold it, so that a reader cannot keep writers out (posix_env.h). NotFound
  // when there is no file; ReadOnly when the file has no write bit or the process may not open it
  // for writing; AccessDenied when what stands for the lock cannot be opened by this process, or
  // would let users take it who may not write the file; Stale when `path` was removed while
  // waiting. The stamp is that of the file there once the lock is held. The lock goes away when
  // the holder dies.
  virtual FsStatus Lock(const std::string& path, std::chrono::milliseconds timeout,
                        FileLock& lock) = 0;
  virtual void Unlock(FileLock& lock) = 0;

  // Creates a new, empty file beside `target` (same folder, recognisable name) that the next
  // writer can tell from a live one. `keep` (may be null) gives the permission bits and owner to
  // copy; without it the file gets the usual permissions of a new file. NotFound when the folder
  // is missing.
  virtual FsStatus CreateBeside(const std::string& target, const FileStamp* keep,
                                NewFile& file) = 0;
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

  // Creates a new, empty file "<prefix><unique part>" that only this user may read and write, in
  // this user's own folder for temporary files below `folder` (UserTempFolder, made when missing),
  // and keeps it open in `file`: Write and ReadBack go through that handle, so that nobody can
  // put another file in its place, and Discard closes and removes it. While it is open the file
  // is marked as in use; the files there whose maker died before its Discard are removed first.
  // NotFound when `folder` does not exist; AccessDenied when the user's folder is not a folder of
  // this user's alone (another user's, or a link).
  virtual FsStatus CreateTempFile(const std::string& folder, const std::string& prefix,
                                  NewFile& file) = 0;
  // The whole content of the new file `file`, read through its handle from the first byte.
  // TooLarge, before anything is read, when it holds more than `maxBytes`. `bytes` is empty unless
  // Ok.
  virtual FsStatus ReadBack(NewFile& file, size_t maxBytes, std::string& bytes) = 0;
  // Removes the file `path`; Ok also when nothing was there.
  virtual FsStatus RemoveFile(const std::string& path) = 0;

  // Whether something (file or folder) is at `path`.
  bool Exists(const std::string& path);

  // --- The process.

  // Full path of the process's executable; empty when unavailable.
  virtual std::string ExecutablePath() = 0;
  // Full path of the folder of the module (shared library or executable) that holds this code,
  // without trailing separator; empty when unavailable.
  virtual std::string LibraryFolder() = 0;
  // The current directory without trailing separator; empty when it cannot be read (for example
  // when it was removed).
  virtual std::string CurrentDirectory() = 0;
  // The folder for temporary files, without trailing separator.
  virtual std::string TempFolder() = 0;
  // The value of environment variable `name`, or nothing when it is not set.
  virtual std::optional<std::string> Variable(const std::string& name) = 0;

  // --- Modules.

  // The file the loader would take for module `name`. A name holding a separator is taken as it is
  // (when a regular file is there). A bare name is looked for in LibraryFolder, then in the
  // executable's folder, then in the folders the system's loader is told to search (on Linux the
  // absolute folders of LD_LIBRARY_PATH); the current directory is never searched. Empty when not
  // found (or `name` is empty).
  virtual std::string FindModule(const std::string& name) = 0;
  // The address of the symbol `name` in the loaded module `module` (a handle the host gave), or
  // null when the module is null or neither it nor the modules it depends on define it.
  virtual void* FindSymbol(void* module, const char* name) = 0;

  // --- The registry.

  // Every value of the key `path` (backslash-separated, no leading backslash, at most one
  // trailing one) below `root` of the system's registry, in its 64-bit view. NoSystemRegistry, with
  // `values` empty, where the system has none (POSIX systems) or the environment keeps the test's
  // own (a test environment): the registry reader then takes the export file named by the
  // variable ZOL_REGISTRY_FILE.
  virtual RegistryStatus ReadRegistryKey(RegistryRoot root, std::u16string_view path,
                                         std::vector<RegistryValueData>& values) = 0;

  // --- Randomness and the clock.

  // Fills `count` bytes at `out` from the system's random source; false when it cannot.
  virtual bool FillRandom(uint8_t* out, size_t count) = 0;
  // A monotonic clock, for deadlines.
  virtual std::chrono::steady_clock::time_point Now() = 0;

  // --- Caches of the layers above.

  // The one T of this environment, made as T(*this) on first use (safe from several threads) and
  // destroyed with the environment; T's destructor must not call the environment, whose derived
  // parts are gone by then. Process-wide state of a layer (the INI engine's parse cache) hangs
  // here, so that each environment, and so each test's, has its own.
  template <class T>
  T& Attached() {
    std::lock_guard<std::mutex> guard(attachedMutex_);
    for (const auto& [type, object] : attached_) {
      if (type == std::type_index(typeid(T))) return *static_cast<T*>(object.get());
    }
    auto object = std::make_shared<T>(*this);
    T& result = *object;
    attached_.emplace_back(std::type_index(typeid(T)), std::move(object));
    return result;
  }

 private:
  std::mutex attachedMutex_;
  std::vector<std::pair<std::type_index, std::shared_ptr<void>>> attached_;
};

// `path` without its last component and the separator before it: "." when it holds no
// separator, the root itself for a name in a root folder ("/"; on Windows also "\\" and "C:\\").
// Windows takes both "/" and "\\" as separators, other systems "/" alone.
std::string FolderOf(const std::string& path);
// `name` in `folder`: `folder` and `name` with one separator between them ("/name" in the root
// "/"). On Windows the separator is "\\", and none is added after a folder that ends with one.
std::string JoinFolder(const std::string& folder, const std::string& name);
// This user's own folder for the library's temporary files below the temporary folder
// `tempFolder`: "zolConfiguration-<user id>" on POSIX systems (where temporary folders are often
// shared by every user), "zolConfiguration" on Windows (where the temporary folder is the user's).
std::string UserTempFolder(const std::string& tempFolder);

}  // namespace zol::platform
