// INI files on disk where only POSIX file systems can say something: permission bits and owners
// kept, symbolic links followed, locks between processes, another user's view and what another
// user can do.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>
#include <tuple>

#include "ini/transaction.h"
#include "ini_files_fixture.h"
#include "other_user_posix.h"
#include "platform/posix_env.h"

namespace zol::ini {
namespace {

using namespace std::chrono_literals;
using platform::Flushing;
using platform::PosixEnv;
using test::Call;
using test::Fault;
using test::FaultEnv;
using test::ReadBytes;
using test::WriteBytes;
using testing::IniFilesTest;
using testing::ValueIn;

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// Runs `body` in a child process; answers its exit status (or -1 when it did not exit).
template <class Body>
int InChild(Body body) {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(IniFilesTest, WriteCreatesAnEightBitFileWithTheUsualPermissions) {
  ASSERT_EQ(files_.WriteKey(path_, u"s", u"k", u"v\u00FC"), WriteStatus::Ok);
  EXPECT_EQ(ReadBytes(path_), "[s]\r\nk=v\xC3\xBC\r\n");
  mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(StatOf(path_).st_mode & 07777, 0666u & ~mask);
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"f.ini"});
}

// A link that appears at the name after the engine looked at it: the write follows it to its
// target, or fails when the link leads into a missing folder; it never spins on the name.
TEST_F(IniFilesTest, LinkAppearingAtAMissingFileIsFollowed) {
  struct Case {
    const char* linkTarget;
    WriteStatus status;
    bool targetWritten;
  } cases[] = {{"elsewhere.ini", WriteStatus::Ok, true},
               {"missing/elsewhere.ini", WriteStatus::NoFolder, false}};
  for (const Case& c : cases) {
    std::filesystem::remove(path_);
    env_.AfterNextResolve(
        [&](const std::string& target) { ASSERT_EQ(::symlink(c.linkTarget, target.c_str()), 0); });
    EXPECT_EQ(files_.WriteKey(path_, u"s", u"k", u"v"), c.status) << c.linkTarget;
    EXPECT_TRUE(S_ISLNK(StatOf(path_).st_mode)) << c.linkTarget;
    EXPECT_EQ(ValueIn(files_, path_, u"s", u"k"),
              c.targetWritten ? std::optional<std::u16string>(u"v") : std::nullopt)
        << c.linkTarget;
  }
}

TEST_F(IniFilesTest, ReplacementKeepsPermissionBitsAndOwner) {
  WriteBytes(path_, "[s]\nk=1\n");
  ASSERT_EQ(::chmod(path_.c_str(), 0640), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(path_.c_str(), 1234, 5678), 0);
  }
  struct stat before = StatOf(path_);
  ASSERT_EQ(files_.WriteKey(path_, u"s", u"k", u"2"), WriteStatus::Ok);
  struct stat after = StatOf(path_);
  EXPECT_NE(after.st_ino, before.st_ino);  // replaced, not written in place
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(ReadBytes(path_), "[s]\nk=2\n");
}

TEST_F(IniFilesTest, SymbolicLinkStaysALinkAndItsTargetIsRewritten) {
  std::filesystem::create_directory(folder_.File("real"));
  std::string target = folder_.File("real/t.ini");
  WriteBytes(target, "[s]\nk=1\n");
  std::filesystem::create_symlink("real/t.ini", folder_.File("hop.ini"));
  std::filesystem::create_symlink("hop.ini", path_);  // two links deep
  ASSERT_EQ(files_.WriteKey(path_, u"s", u"k", u"2"), WriteStatus::Ok);
  EXPECT_TRUE(std::filesystem::is_symlink(path_));
  EXPECT_TRUE(std::filesystem::is_symlink(folder_.File("hop.ini")));
  EXPECT_EQ(ReadBytes(target), "[s]\nk=2\n");
  EXPECT_EQ(folder_.Names("real"), std::vector<std::string>{"t.ini"});

  // A link to a file not there yet: the file is made where the link points.
  std::string dangling = folder_.File("dangling.ini");
  std::filesystem::create_symlink("real/new.ini", dangling);
  ASSERT_EQ(files_.WriteKey(dangling, u"a", u"b", u"c"), WriteStatus::Ok);
  EXPECT_TRUE(std::filesystem::is_symlink(dangling));
  EXPECT_EQ(ReadBytes(folder_.File("real/new.ini")), "[a]\r\nb=c\r\n");
}

TEST_F(IniFilesTest, FileWithoutWriteBitsIsNeverReplaced) {
  WriteBytes(path_, "[s]\nk=1\n");
  ASSERT_EQ(::chmod(path_.c_str(), 0444), 0);
  struct stat before = StatOf(path_);
  EXPECT_EQ(files_.WriteKey(path_, u"s", u"k", u"2"), WriteStatus::ReadOnly);
  EXPECT_EQ(files_.DeleteSection(path_, u"s"), WriteStatus::ReadOnly);
  EXPECT_EQ(files_.RenameSection(path_, u"s", u"t"), WriteStatus::ReadOnly);
  // Edits that would change nothing still succeed.
  EXPECT_EQ(files_.WriteKey(path_, u"s", u"k", u"1"), WriteStatus::Ok);
  EXPECT_EQ(files_.DeleteSection(path_, u"none"), WriteStatus::Ok);
  EXPECT_EQ(StatOf(path_).st_ino, before.st_ino);
  EXPECT_EQ(ReadBytes(path_), "[s]\nk=1\n");
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"f.ini"});
}

TEST_F(IniFilesTest, FileTheProcessMayNotWriteIsNotReplacedThroughAWritableFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  WriteBytes(path_, "[s]\nk=1\n");
  ASSERT_EQ(::chmod(path_.c_str(), 0644), 0);
  ASSERT_EQ(::chmod(folder_.path().c_str(), 0777), 0);
  int status = InChild([&] {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 100;
    PosixEnv env(Flushing::Off);
    IniFiles files(env);
    return static_cast<int>(files.WriteKey(path_, u"s", u"k", u"2"));
  });
  EXPECT_EQ(status, static_cast<int>(WriteStatus::ReadOnly));
  EXPECT_EQ(ReadBytes(path_), "[s]\nk=1\n");
}

TEST_F(IniFilesTest, ProbeAnswersWhatAnEditWouldMeetAndChangesNothing) {
  WriteBytes(path_, "[s]\nk=1\n");
  const ino_t inode = StatOf(path_).st_ino;
  EXPECT_EQ(files_.ProbeWrite(path_), WriteStatus::Ok);
  EXPECT_EQ(files_.ProbeWrite(folder_.File("missing.ini")), WriteStatus::NoFolder);
  EXPECT_EQ(files_.ProbeWrite(folder_.File("none/f.ini")), WriteStatus::NoFolder);
  env_.FailEvery(Call::CreateBeside);
  EXPECT_EQ(files_.ProbeWrite(path_), WriteStatus::IoError);
  ASSERT_EQ(::chmod(path_.c_str(), 0444), 0);
  EXPECT_EQ(files_.ProbeWrite(path_), WriteStatus::ReadOnly);
  EXPECT_EQ(StatOf(path_).st_ino, inode);
  EXPECT_EQ(ReadBytes(path_), "[s]\nk=1\n");
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"f.ini"});
}

TEST_F(IniFilesTest, LockHeldByAnotherWriterMakesTheWriteBusy) {
  WriteBytes(path_, "[s]\nk=1\n");
  PosixEnv other(Flushing::Off);
  FileLock held;
  ASSERT_EQ(other.Lock(path_, 0ms, held), FsStatus::Ok);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(files_.WriteKey(path_, u"s", u"k", u"2"), WriteStatus::Busy);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
  EXPECT_EQ(ReadBytes(path_), "[s]\nk=1\n");
  other.Unlock(held);
  EXPECT_EQ(files_.WriteKey(path_, u"s", u"k", u"2"), WriteStatus::Ok);
}

// A transaction that cannot take a file names it, with a cause that tells a name that is no
// regular file, a link into a missing folder and another writer's lock apart from a failing disk.
TEST_F(IniFilesTest, ATransactionNamesTheFileItCannotTakeAndWhy) {
  ASSERT_EQ(::mkfifo(path_.c_str(), 0644), 0);
  const std::string folder = folder_.File("folder.ini");
  std::filesystem::create_directory(folder);
  const std::string nowhere = folder_.File("nowhere.ini");
  std::filesystem::create_symlink("missing/n.ini", nowhere);
  const std::string missingFolder = folder_.File("missing/m.ini");
  const std::string busy = folder_.File("busy.ini");
  WriteBytes(busy, "[s]\nk=1\n");
  PosixEnv other(Flushing::Off);
  FileLock held;
  ASSERT_EQ(other.Lock(busy, 0ms, held), FsStatus::Ok);

  for (const auto& [path, status] :
       {std::pair{path_, WriteStatus::NotAFile}, std::pair{folder, WriteStatus::NotAFile},
        std::pair{busy, WriteStatus::Busy}}) {
    Transaction transaction(files_);
    EXPECT_EQ(transaction.Include({path}), status) << path;
    EXPECT_EQ(transaction.failedPath(), path);
  }
  // Nothing to lock where the links lead nowhere: the creation is what fails.
  for (const auto& [path, status] : {std::pair{nowhere, WriteStatus::LinkToNowhere},
                                     std::pair{missingFolder, WriteStatus::NoFolder}}) {
    Transaction transaction(files_);
    ASSERT_EQ(transaction.Include({path}), WriteStatus::Ok) << path;
    EXPECT_TRUE(transaction.failedPath().empty());
    const Transaction::Scope active(&transaction);
    EXPECT_EQ(files_.CreateFile(path, "[s]\n"), status) << path;
  }
  other.Unlock(held);
  EXPECT_FALSE(std::filesystem::exists(folder_.File("missing")));
  EXPECT_EQ(ReadBytes(busy), "[s]\nk=1\n");
}

TEST_F(IniFilesTest, LockOfAKilledHolderIsReleased) {
  WriteBytes(path_, "[s]\nk=1\n");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t holder = ::fork();
  if (holder == 0) {
    PosixEnv env(Flushing::Off);
    FileLock held;
    if (env.Lock(path_, 0ms, held) != FsStatus::Ok) ::_exit(1);
    [[maybe_unused]] auto n = ::write(ready[1], "x", 1);
    ::pause();
    ::_exit(0);
  }
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  EXPECT_EQ(files_.WriteKey(path_, u"s", u"k", u"2"), WriteStatus::Busy);
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_EQ(files_.WriteKey(path_, u"s", u"k", u"2"), WriteStatus::Ok);
  ::close(ready[0]);
  ::close(ready[1]);
}

// Only what a dead writer of ours can have left is removed: a regular file, unlocked, named exactly
// as a writer names its new file, owned by this user or by the file's owner.
TEST_F(IniFilesTest, WriterRemovesLeftoversOfDeadWritersOnly) {
  WriteBytes(path_, "[s]\nk=1\n");
  const std::string prefix = PosixEnv::NewFilePrefix(path_);
  const std::string dead = prefix + "0123456789abcdef.tmp";
  const std::string live = prefix + "fedcba9876543210.tmp";
  const std::vector<std::string> kept = {
      live,
      prefix + "backup.tmp",             // a user's own file
      prefix + "0123456789ABCDEF.tmp",   // not our alphabet
      prefix + "0123456789abcdef0.tmp",  // one digit too many
      prefix + "0123456789abcde.tmp",    // one too few
      prefix + "0123456789abcdef.tmp~",  // another suffix
      PosixEnv::NewFilePrefix(folder_.File("g.ini")) + "0123456789abcdef.tmp",  // another file's
  };
  WriteBytes(folder_.File(dead), "half a fi");
  for (const std::string& name : kept) WriteBytes(folder_.File(name), "");
  const std::string folderNamed = prefix + "1111111111111111.tmp";
  const std::string linkNamed = prefix + "2222222222222222.tmp";
  std::filesystem::create_directory(folder_.File(folderNamed));
  std::filesystem::create_symlink("f.ini", folder_.File(linkNamed));
  std::vector<std::string> expected = kept;
  expected.insert(expected.end(), {folderNamed, linkNamed, "f.ini"});
  if (::geteuid() == 0) {
    const std::string strangers = prefix + "3333333333333333.tmp";
    WriteBytes(folder_.File(strangers), "");
    ASSERT_EQ(::chown(folder_.File(strangers).c_str(), 65534, 65534), 0);
    expected.push_back(strangers);
  }
  int liveHandle = ::open(folder_.File(live).c_str(), O_RDONLY);
  ASSERT_EQ(::flock(liveHandle, LOCK_EX), 0);
  ASSERT_EQ(files_.WriteKey(path_, u"s", u"k", u"2"), WriteStatus::Ok);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folder_.Names(), expected);
  ::close(liveHandle);
}

// Each failure is named by its cause, and none of them changes the file.
TEST_F(IniFilesTest, FailedWritesNameTheirCause) {
  WriteBytes(path_, "[s]\nk=1\n");
  for (auto [failure, status, text] :
       {std::tuple{Fault::NoSpace, WriteStatus::NoSpace, "the disk is full"},
        std::tuple{Fault::TooLarge, WriteStatus::TooLarge, "the file is too large"}}) {
    FaultEnv env(real_);
    env.FailEvery(Call::Write, failure);
    IniFiles files(env);
    EXPECT_EQ(files.WriteKey(path_, u"s", u"k", u"2"), status);
    EXPECT_EQ(std::string(Describe(status)), text);
  }
  EXPECT_EQ(ReadBytes(path_), "[s]\nk=1\n");
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"f.ini"});

  // The system's own answer for a full disk.
  PosixEnv real(Flushing::On);
  NewFile full{::open("/dev/full", O_WRONLY), ""};
  ASSERT_GE(full.handle, 0);
  EXPECT_EQ(real.Write(full, "[s]\n"), FsStatus::NoSpace);
  real.Discard(full);
}

// What a user who is not the file's owner meets: a file the user may write but not read, and a
// file in a folder whose sticky bit keeps others from replacing it. Neither is "read-only".
TEST_F(IniFilesTest, WritesOfAnotherUserNameTheirCause) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  struct Case {
    const char* what;
    mode_t fileMode, folderMode;
    WriteStatus status;
  } cases[] = {{"write-only file", 0222, 0777, WriteStatus::AccessDenied},
               {"sticky folder", 0666, 01777, WriteStatus::StickyFolder}};
  for (const Case& c : cases) {
    WriteBytes(path_, "[s]\nk=1\n");
    ASSERT_EQ(::chmod(path_.c_str(), c.fileMode), 0);
    ASSERT_EQ(::chmod(folder_.path().c_str(), c.folderMode), 0);
    int status = InChild([&] {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 100;
      PosixEnv env(Flushing::Off);
      IniFiles files(env);
      return static_cast<int>(files.WriteKey(path_, u"s", u"k", u"2"));
    });
    EXPECT_EQ(status, static_cast<int>(c.status)) << c.what;
    EXPECT_EQ(ReadBytes(path_), "[s]\nk=1\n") << c.what;
    EXPECT_EQ(folder_.Names(), std::vector<std::string>{"f.ini"}) << c.what;
  }
  EXPECT_EQ(std::string(Describe(WriteStatus::StickyFolder)).find("read-only"), std::string::npos);
  EXPECT_EQ(std::string(Describe(WriteStatus::AccessDenied)).find("read-only"), std::string::npos);
}

// A user who may only read the file holds the locks a reader can take on it, as
// `flock -x kvrods.ini sleep 25` does, and a read lock of fcntl besides: the owner's write goes
// on, since the lock that writers share is one that such a user cannot take.
TEST_F(IniFilesTest, LocksOfAUserWhoMayOnlyReadKeepNoWriteOut) {
  ZOL_SKIP_UNLESS_ROOT();
  WriteBytes(path_, "[s]\nk=1\n");
  ASSERT_EQ(::chmod(path_.c_str(), 0644), 0);
  test::HoldingChild reader(true, [&] {
    const int fd = ::open(path_.c_str(), O_RDONLY);
    struct flock range {};
    range.l_type = F_RDLCK;
    range.l_whence = SEEK_SET;
    return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fcntl(fd, F_SETLK, &range) == 0 ? 0
                                                                                               : 1;
  });
  ASSERT_EQ(reader.answer(), 0);
  EXPECT_EQ(files_.WriteKey(path_, u"s", u"k", u"2"), WriteStatus::Ok);
  EXPECT_EQ(ReadBytes(path_), "[s]\nk=2\n");
}

// In a folder that has the sticky bit and that every user may write, a link that another user
// put at the file's name is not followed: the write fails as "permission denied", and the file
// it points at stays as it was. This user's own link there is followed.
TEST_F(IniFilesTest, LinkOfAnotherUserInASharedStickyFolderIsNotWrittenThrough) {
  ZOL_SKIP_UNLESS_ROOT();
  const std::string shared = folder_.File("shared");
  std::filesystem::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const std::string victim = folder_.File("victim.ini");
  WriteBytes(victim, "[s]\nk=1\n");
  const std::string link = shared + "/kvrods.ini";
  std::filesystem::create_symlink(victim, link);
  ASSERT_EQ(::lchown(link.c_str(), test::kOtherUser, test::kOtherGroup), 0);
  EXPECT_EQ(files_.WriteKey(link, u"s", u"k", u"2"), WriteStatus::AccessDenied);
  EXPECT_EQ(files_.ProbeWrite(link), WriteStatus::AccessDenied);
  EXPECT_EQ(ReadBytes(victim), "[s]\nk=1\n");
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"shared", "victim.ini"}));
  ASSERT_EQ(::lchown(link.c_str(), 0, 0), 0);
  EXPECT_EQ(files_.WriteKey(link, u"s", u"k", u"2"), WriteStatus::Ok);
  EXPECT_EQ(ReadBytes(victim), "[s]\nk=2\n");
}

}  // namespace
}  // namespace zol::ini
