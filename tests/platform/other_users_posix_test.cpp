// What another user can do to the files of the POSIX environment: links put into a shared sticky
// folder, locks on a file that its readers can take, what stands at the lock file's name, and a
// folder at the name of the user's folder for temporary files.

#include "platform/posix_env.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "other_user_posix.h"
#include "scratch.h"

namespace zol::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::kOtherGroup;
using test::kOtherUser;
using test::Scratch;

struct stat LstatOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

fs::path LockFileOf(const fs::path& file) {
  return file.parent_path() / (".zolini-" + file.filename().string() + ".lock");
}

// Takes every lock that a reader can take on `file`, through descriptors open for reading only:
// an flock, a read lock of fcntl and a read lock of an open file description. Answers 0 when it
// took them all; the descriptors stay open.
int TakeReadersLocks(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY);
  const int described = ::open(file.c_str(), O_RDONLY);
  if (fd < 0 || described < 0) return 1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return 2;
  struct flock range {};
  range.l_type = F_RDLCK;
  range.l_whence = SEEK_SET;
  if (::fcntl(fd, F_SETLK, &range) != 0) return 3;
  if (::fcntl(described, F_OFD_SETLK, &range) != 0) return 4;
  return 0;
}

// A link in a folder that has the sticky bit and that every user may write is followed only when
// it belongs to this user or to the folder's owner, whatever the kernel's own setting; elsewhere
// every link is followed.
TEST(OtherUsersLinks, InASharedStickyFolderOnlyOursAndTheFolderOwnersAreFollowed) {
  ZOL_SKIP_UNLESS_ROOT();  // a link of another user's is made by handing one over
  Scratch scratch;
  test::TestEnv& env = scratch.env();
  const fs::path target = scratch.Write("private/target.ini", "[s]\n");
  struct Case {
    const char* what;
    mode_t folderMode;
    uid_t folderOwner;
    uid_t linkOwner;
    FsStatus status;
  } cases[] = {
      {"this user's link", 01777, 0, 0, FsStatus::Ok},
      {"another user's link", 01777, 0, kOtherUser, FsStatus::AccessDenied},
      {"the folder owner's link", 01777, kOtherUser, kOtherUser, FsStatus::Ok},
      {"another user's link, the folder not sticky", 0777, 0, kOtherUser, FsStatus::Ok},
      {"another user's link, the folder not writable by all", 01775, 0, kOtherUser, FsStatus::Ok},
  };
  int number = 0;
  for (const Case& c : cases) {
    const fs::path folder = scratch.root() / ("shared" + std::to_string(number++));
    fs::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), c.folderOwner, 0), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
    const fs::path link = folder / "kvrods.ini";
    fs::create_symlink(target, link);
    ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, 0), 0);
    std::string found = "none";
    EXPECT_EQ(env.ResolveLinks(link.string(), found), c.status) << c.what;
    EXPECT_EQ(found, c.status == FsStatus::Ok ? target.string() : "none") << c.what;
  }
  // A refused link anywhere on the way refuses the way: here behind a link of this user's own,
  // and before a file that does not exist yet.
  fs::create_symlink(scratch.root() / "shared1" / "kvrods.ini", scratch.root() / "own.ini");
  fs::create_symlink(scratch.root() / "private" / "new.ini",
                     scratch.root() / "shared1" / "new.ini");
  ASSERT_EQ(::lchown((scratch.root() / "shared1" / "new.ini").c_str(), kOtherUser, 0), 0);
  for (const fs::path& path :
       {scratch.root() / "own.ini", scratch.root() / "shared1" / "new.ini"}) {
    std::string found;
    EXPECT_EQ(env.ResolveLinks(path.string(), found), FsStatus::AccessDenied) << path;
  }
}

// A reader may hold any lock on the file itself: none of them keeps a writer out, since the lock
// of the library is taken elsewhere.
TEST(OtherUsersLocks, LocksOfAReaderOnTheFileKeepNoWriterOut) {
  Scratch scratch;
  const fs::path file = scratch.Write("kvrods.ini", "[s]\n");
  test::HoldingChild reader(false, [&] { return TakeReadersLocks(file); });
  ASSERT_EQ(reader.answer(), 0);
  PosixEnv env(Flushing::Off);
  FileLock lock;
  ASSERT_EQ(env.Lock(file.string(), 0ms, lock), FsStatus::Ok);
  env.Unlock(lock);
}

// What stands for the lock is a file that grants the write bits of the file, to its owner and
// group, and no read bit to anyone: only those who may write the file can open it, and no
// reader can hold it.
TEST(OtherUsersLocks, LockFileGrantsTheWritersAloneAndNoReader) {
  Scratch scratch;
  const bool root = test::CanActAsOtherUser();
  struct Case {
    mode_t fileMode;
    mode_t lockMode;
  } cases[] = {{0644, 0200}, {0664, 0220}, {0666, 0222}, {0600, 0200}, {0602, 0202}};
  int number = 0;
  for (const Case& c : cases) {
    const fs::path file = scratch.Write("f" + std::to_string(number++) + ".ini", "[s]\n");
    ASSERT_EQ(::chmod(file.c_str(), c.fileMode), 0);
    if (root) {
      ASSERT_EQ(::chown(file.c_str(), kOtherUser, kOtherGroup), 0);  // a replacement keeps them
    }
    PosixEnv env(Flushing::Off);
    FileLock lock;
    ASSERT_EQ(env.Lock(file.string(), 0ms, lock), FsStatus::Ok) << c.fileMode;
    env.Unlock(lock);
    const struct stat st = LstatOf(LockFileOf(file));
    const struct stat fileStat = LstatOf(file);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, c.lockMode) << std::oct << c.fileMode;
    EXPECT_EQ(st.st_uid, fileStat.st_uid);
    EXPECT_EQ(st.st_gid, fileStat.st_gid);
  }
}

// A folder of another user's at the name of this user's folder for temporary files is not used.
TEST(OtherUsersTempFiles, AnotherUsersFolderAtTheUsersFolderNameIsNotUsed) {
  ZOL_SKIP_UNLESS_ROOT();
  Scratch scratch;
  const fs::path userFolder = UserTempFolder(scratch.tmp().string());
  fs::create_directory(userFolder);
  ASSERT_EQ(::chown(userFolder.c_str(), kOtherUser, kOtherGroup), 0);
  ASSERT_EQ(::chmod(userFolder.c_str(), 0700), 0);
  NewFile file;
  EXPECT_EQ(scratch.env().CreateTempFile(scratch.tmp().string(), "VXA", file),
            FsStatus::AccessDenied);
  EXPECT_TRUE(fs::is_empty(userFolder));
}

// Another user who may only read a file can open its lock file neither for reading nor for
// writing, and the library's lock is read-only to them.
TEST(OtherUsersLocks, AUserWhoMayOnlyReadCannotTakeTheLock) {
  ZOL_SKIP_UNLESS_ROOT();
  Scratch scratch;
  const fs::path file = scratch.Write("kvrods.ini", "[s]\n");
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  ASSERT_EQ(::chmod(scratch.root().c_str(), 0777), 0);  // the folder would let them make files
  PosixEnv env(Flushing::Off);
  FileLock lock;
  ASSERT_EQ(env.Lock(file.string(), 0ms, lock), FsStatus::Ok);  // the lock file is there now
  env.Unlock(lock);
  const std::string lockFile = LockFileOf(file).string();
  EXPECT_EQ(test::RunInChild(true,
                             [&] {
                               for (int flags : {O_RDONLY, O_WRONLY, O_RDWR}) {
                                 if (::open(lockFile.c_str(), flags) >= 0 || errno != EACCES)
                                   return 1;
                               }
                               PosixEnv theirs(Flushing::Off);
                               FileLock taken;
                               return theirs.Lock(file.string(), 0ms, taken) == FsStatus::ReadOnly
                                          ? 0
                                          : 2;
                             }),
            0);
}

// What stands at the lock file's name is used only when it is sound: a file of this user's that
// grants too much is brought in line; a link, a folder, or a file of another user's that grants
// a reader access are refused, and nothing is done through them.
TEST(OtherUsersLocks, WhatStandsAtTheLockFilesNameIsUsedOnlyWhenSound) {
  Scratch scratch;
  const fs::path file = scratch.Write("kvrods.ini", "[s]\n");
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  const fs::path lockFile = LockFileOf(file);
  const fs::path victim = scratch.Write("elsewhere/victim", "precious");
  ASSERT_EQ(::chmod(victim.c_str(), 0644), 0);
  struct Case {
    const char* what;
    std::function<void()> make;
    FsStatus status;
  } cases[] = {
      {"a file of this user's that anyone may read",
       [&] {
         test::WriteFile(lockFile, "");
         fs::permissions(lockFile, fs::perms::owner_read | fs::perms::owner_write |
                                       fs::perms::group_read | fs::perms::others_read);
       },
       FsStatus::Ok},
      {"a link", [&] { fs::create_symlink(victim, lockFile); }, FsStatus::AccessDenied},
      {"a folder", [&] { fs::create_directory(lockFile); }, FsStatus::AccessDenied},
  };
  for (const Case& c : cases) {
    c.make();
    PosixEnv env(Flushing::Off);
    FileLock lock;
    EXPECT_EQ(env.Lock(file.string(), 0ms, lock), c.status) << c.what;
    if (c.status == FsStatus::Ok) {
      env.Unlock(lock);
      EXPECT_EQ(LstatOf(lockFile).st_mode & 07777, 0200u) << c.what;
    }
    fs::remove(lockFile);
  }
  EXPECT_EQ(test::ReadFile(victim), "precious");
  EXPECT_EQ(LstatOf(victim).st_mode & 07777, 0644u);
}

// A lock file of another user's that would let anyone open it cannot be brought in line, and is
// refused.
TEST(OtherUsersLocks, LockFileOfAnotherUsersThatLetsAnyoneInIsRefused) {
  ZOL_SKIP_UNLESS_ROOT();
  Scratch scratch;
  const fs::path file = scratch.Write("kvrods.ini", "[s]\n");
  const fs::path lockFile = LockFileOf(file);
  // The other user's own file, beside a lock file of root's.
  ASSERT_EQ(::chown(file.c_str(), kOtherUser, kOtherGroup), 0);
  ASSERT_EQ(::chmod(scratch.root().c_str(), 0777), 0);
  test::WriteFile(lockFile, "");
  ASSERT_EQ(::chmod(lockFile.c_str(), 0666), 0);
  EXPECT_EQ(test::RunInChild(true,
                             [&] {
                               PosixEnv theirs(Flushing::Off);
                               FileLock lock;
                               return static_cast<int>(theirs.Lock(file.string(), 0ms, lock));
                             }),
            static_cast<int>(FsStatus::AccessDenied));
  EXPECT_EQ(LstatOf(lockFile).st_mode & 07777, 0666u);
}

}  // namespace
}  // namespace zol::platform
