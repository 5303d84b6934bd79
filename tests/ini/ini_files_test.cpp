// INI files on disk: cached reads, safe writes, locking between processes and threads.

#include "ini/ini_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <thread>
#include <tuple>

#include "fault_env.h"
#include "ini/request_scope.h"
#include "platform/posix_env.h"
#include "ini_test_util.h"

namespace zol::ini {
namespace {

using namespace std::chrono_literals;
using platform::Flushing;
using platform::PosixEnv;
using test::Call;
using test::FaultEnv;
using test::Fault;
using test::ReadBytes;
using test::WriteBytes;

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

std::optional<std::u16string> ValueIn(IniFiles& files, const std::string& path, std::u16string_view section,
                                      std::u16string_view key) {
  Snapshot s = files.Load(path);
  return s.document ? s.document->Value(section, key) : std::nullopt;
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

class IniFilesTest : public ::testing::Test {
 protected:
  test::ScratchFolder folder_;
  std::string path_ = folder_.File("f.ini");
  PosixEnv real_{Flushing::Off};
  FaultEnv env_{real_};
  IniFiles files_{env_, IniFiles::Options{200ms, 64}};
};

TEST_F(IniFilesTest, WriteCreatesAnEightBitFileWithTheUsualPermissions) {
  ASSERT_EQ(files_.WriteKey(path_, u"s", u"k", u"v\u00FC"), WriteStatus::Ok);
  EXPECT_EQ(ReadBytes(path_), "[s]\r\nk=v\xC3\xBC\r\n");
  mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(StatOf(path_).st_mode & 07777, 0666u & ~mask);
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"f.ini"});
}

TEST_F(IniFilesTest, MissingFileIsNeverCreatedByReadsOrEmptyEdits) {
  EXPECT_EQ(files_.Load(path_).status, ReadStatus::Missing);
  EXPECT_EQ(files_.DeleteSection(path_, u"s"), WriteStatus::Ok);
  EXPECT_EQ(files_.RenameSection(path_, u"s", u"t"), WriteStatus::SectionMissing);
  EXPECT_EQ(files_.WriteKey(path_, u"s]", u"k", u"v"), WriteStatus::Refused);
  EXPECT_TRUE(folder_.Names().empty());
}

TEST_F(IniFilesTest, WriteIntoMissingFolderFailsAndCreatesNothing) {
  std::string inMissing = folder_.File("none/f.ini");
  EXPECT_EQ(files_.WriteKey(inMissing, u"s", u"k", u"v"), WriteStatus::NoFolder);
  EXPECT_EQ(files_.CreateFile(inMissing, "\xFF\xFE"), WriteStatus::NoFolder);
  EXPECT_TRUE(folder_.Names().empty());
}

TEST_F(IniFilesTest, ResultIdenticalToTheFileLeavesItUntouched) {
  WriteBytes(path_, "[s]\nk=v\n");
  struct stat before = StatOf(path_);
  std::this_thread::sleep_for(10ms);
  EXPECT_EQ(files_.WriteKey(path_, u"S", u"K", u"v"), WriteStatus::Ok);
  EXPECT_EQ(files_.DeleteSection(path_, u"other"), WriteStatus::Ok);
  struct stat after = StatOf(path_);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
}

// A link that appears at the name after the engine looked at it: the write follows it to its
// target, or fails when the link leads into a missing folder; it never spins on the name.
TEST_F(IniFilesTest, LinkAppearingAtAMissingFileIsFollowed) {
  struct Case {
    const char* linkTarget;
    WriteStatus status;
    bool targetWritten;
  } cases[] = {{"elsewhere.ini", WriteStatus::Ok, true}, {"missing/elsewhere.ini", WriteStatus::NoFolder, false}};
  for (const Case& c : cases) {
    std::filesystem::remove(path_);
    env_.AfterNextResolve([&](const std::string& target) {
      ASSERT_EQ(::symlink(c.linkTarget, target.c_str()), 0);
    });
    EXPECT_EQ(files_.WriteKey(path_, u"s", u"k", u"v"), c.status) << c.linkTarget;
    EXPECT_TRUE(S_ISLNK(StatOf(path_).st_mode)) << c.linkTarget;
    EXPECT_EQ(ValueIn(files_, path_, u"s", u"k"), c.targetWritten ? std::optional<std::u16string>(u"v") : std::nullopt)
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
  EXPECT_EQ(std::filesystem::directory_iterator(folder_.File("real"))->path().filename(), "t.ini");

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
  int fd = ::open(path_.c_str(), O_RDWR);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(files_.WriteKey(path_, u"s", u"k", u"2"), WriteStatus::Busy);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
  EXPECT_EQ(ReadBytes(path_), "[s]\nk=1\n");
  ::close(fd);
  EXPECT_EQ(files_.WriteKey(path_, u"s", u"k", u"2"), WriteStatus::Ok);
}

TEST_F(IniFilesTest, LockOfAKilledHolderIsReleased) {
  WriteBytes(path_, "[s]\nk=1\n");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t holder = ::fork();
  if (holder == 0) {
    int fd = ::open(path_.c_str(), O_RDWR);
    ::flock(fd, LOCK_EX);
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
      prefix + "backup.tmp",              // a user's own file
      prefix + "0123456789ABCDEF.tmp",    // not our alphabet
      prefix + "0123456789abcdef0.tmp",   // one digit too many
      prefix + "0123456789abcde.tmp",     // one too few
      prefix + "0123456789abcdef.tmp~",   // another suffix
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

// A name the file would not give back as written is refused, and the file stays as it was.
TEST_F(IniFilesTest, RefusedNamesLeaveTheFileAsItWas) {
  const std::string before = "[s]\nk=1\n";
  WriteBytes(path_, before);
  const ino_t inode = StatOf(path_).st_ino;
  struct Case {
    std::u16string section, key;
  } cases[] = {{u"s", u";k"}, {u"s", u" ;k"}, {u"s\t", u"k"}, {u"\ts", u"k"}, {u"s", u"k\t"}, {u"s", u"\vk"}};
  for (const Case& c : cases) {
    EXPECT_EQ(files_.WriteKey(path_, c.section, c.key, u"2"), WriteStatus::Refused);
  }
  EXPECT_EQ(files_.RenameSection(path_, u"s", u"t\t"), WriteStatus::Refused);
  EXPECT_EQ(ReadBytes(path_), before);
  EXPECT_EQ(StatOf(path_).st_ino, inode);
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"f.ini"});
}

// A file larger than the engine takes is refused before anything of it is read, by reads and by
// writes, and said to be too large.
TEST_F(IniFilesTest, FileOverTheSizeLimitIsRefusedUnread) {
  IniFiles small(env_, IniFiles::Options{200ms, 64, 16});
  WriteBytes(path_, "[s]\nk=1\n");
  ASSERT_EQ(small.WriteKey(path_, u"s", u"k", u"2"), WriteStatus::Ok);
  EXPECT_EQ(small.WriteKey(path_, u"s", u"long", u"1234567890"), WriteStatus::TooLarge);  // the result would be
  WriteBytes(path_, "[s]\nk=1\n; seventeen\n");
  EXPECT_EQ(small.Load(path_).status, ReadStatus::TooLarge);
  EXPECT_EQ(env_.LastReadLimit(), 16u);
  EXPECT_EQ(small.WriteKey(path_, u"s", u"k", u"2"), WriteStatus::TooLarge);
  EXPECT_EQ(ReadBytes(path_), "[s]\nk=1\n; seventeen\n");
  EXPECT_EQ(std::string(Describe(WriteStatus::TooLarge)), "the file is too large");

  // A file beyond what any document holds is refused by its size alone, without reserving memory
  // for it (the file is sparse: it costs no disk).
  ASSERT_EQ(::truncate(path_.c_str(), static_cast<off_t>(IniFiles::kMaxFileBytes) + 1), 0);
  EXPECT_EQ(files_.Load(path_).status, ReadStatus::TooLarge);
  EXPECT_EQ(files_.WriteKey(path_, u"s", u"k", u"2"), WriteStatus::TooLarge);
}

// Each failure is named by its cause, and none of them changes the file.
TEST_F(IniFilesTest, FailedWritesNameTheirCause) {
  WriteBytes(path_, "[s]\nk=1\n");
  for (auto [failure, status, text] : {std::tuple{Fault::NoSpace, WriteStatus::NoSpace, "the disk is full"},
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

class FailingServiceTest : public IniFilesTest, public ::testing::WithParamInterface<Call> {};

TEST_P(FailingServiceTest, FailedWriteLeavesTheOldFileAsItWas) {
  WriteBytes(path_, "[s]\nk=1\n");
  ino_t inode = StatOf(path_).st_ino;
  env_.FailEvery(GetParam());
  EXPECT_EQ(files_.WriteKey(path_, u"s", u"k", u"2"), WriteStatus::IoError);
  EXPECT_EQ(ReadBytes(path_), "[s]\nk=1\n");
  EXPECT_EQ(StatOf(path_).st_ino, inode);
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"f.ini"});
  EXPECT_EQ(ValueIn(files_, path_, u"s", u"k"), u"1");
}
INSTANTIATE_TEST_SUITE_P(Services, FailingServiceTest,
                         ::testing::Values(Call::CreateBeside, Call::Write, Call::Flush, Call::Rename),
                         [](const auto& info) { return std::string(test::NameOf(info.param)); });

TEST_F(IniFilesTest, UnflushedFolderIsReportedAsFailure) {
  WriteBytes(path_, "[s]\nk=1\n");
  env_.FailEvery(Call::FlushFolder);
  EXPECT_EQ(files_.WriteKey(path_, u"s", u"k", u"2"), WriteStatus::IoError);
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"f.ini"});
}

// What an edit answers when `fault` meets a call that comes before its new file is in place.
WriteStatus StatusFor(Call call, Fault fault) {
  switch (fault) {
    case Fault::NoSpace: return WriteStatus::NoSpace;
    case Fault::TooLarge: return WriteStatus::TooLarge;
    case Fault::AccessDenied: return call == Call::Lock ? WriteStatus::ReadOnly : WriteStatus::AccessDenied;
    case Fault::IoError:
    case Fault::ShortRead: break;
  }
  return WriteStatus::IoError;
}

// Every I/O call of one edit of an existing file is made to fail in turn, with each fault. Up to
// the rename the edit answers the cause and the file is byte for byte as it was; a failed flush of
// the folder after the rename is reported although the new file is in place, and the stat after
// it only refreshes the cache. Either way the engine then reads the file as it is, and the next
// edit works.
TEST_F(IniFilesTest, EachFailingCallOfAnEditLeavesTheFileAsItWasOrAsEdited) {
  const std::string before = "; settings\r\n[s]\r\nk=1\r\n[t]\r\nx=y\r\n";
  const std::string after = "; settings\r\n[s]\r\nk=2\r\n[t]\r\nx=y\r\n";
  WriteBytes(path_, before);
  env_.ResetCounts();
  ASSERT_EQ(IniFiles(env_).WriteKey(path_, u"s", u"k", u"2"), WriteStatus::Ok);  // nothing cached
  ASSERT_EQ(ReadBytes(path_), after);
  const std::vector<Call> calls = env_.History();
  ASSERT_EQ(std::count(calls.begin(), calls.end(), Call::Rename), 1);
  const size_t rename = static_cast<size_t>(std::find(calls.begin(), calls.end(), Call::Rename) - calls.begin());
  for (size_t i = 0; i < calls.size(); ++i) {
    for (Fault fault : {Fault::IoError, Fault::NoSpace, Fault::AccessDenied, Fault::TooLarge}) {
      SCOPED_TRACE(::testing::Message() << "call " << i + 1 << " (" << calls[i] << "), " << fault);
      WriteBytes(path_, before);
      IniFiles files(env_, IniFiles::Options{200ms, 64});
      env_.FailAt(Call::AnyIo, i + 1, fault);
      const WriteStatus status = files.WriteKey(path_, u"s", u"k", u"2");
      const bool renamed = i > rename;
      if (!renamed) {
        EXPECT_EQ(status, StatusFor(calls[i], fault));
        EXPECT_EQ(ReadBytes(path_), before);
      } else {
        EXPECT_EQ(status, calls[i] == Call::FlushFolder ? StatusFor(calls[i], fault) : WriteStatus::Ok);
        EXPECT_EQ(ReadBytes(path_), after);
      }
      EXPECT_EQ(folder_.Names(), std::vector<std::string>{"f.ini"});
      EXPECT_EQ(ValueIn(files, path_, u"s", u"k"), renamed ? u"2" : u"1");
      EXPECT_EQ(files.WriteKey(path_, u"s", u"k", u"3"), WriteStatus::Ok);
      EXPECT_EQ(ValueIn(files, path_, u"s", u"k"), u"3");
      EXPECT_EQ(ValueIn(files, path_, u"t", u"x"), u"y");
    }
  }
}

// A read that delivers only part of the file is never taken for the whole file: the engine reads
// again, and a file that keeps reading short is unreadable (an edit of it fails and changes
// nothing).
TEST_F(IniFilesTest, ShortReadIsNeverTakenForTheWholeFile) {
  const std::string before = "; settings\r\n[s]\r\nk=1\r\n[t]\r\nx=y\r\n";
  const std::string after = "; settings\r\n[s]\r\nk=2\r\n[t]\r\nx=y\r\n";
  for (const char* operation : {"Load", "WriteKey"}) {
    WriteBytes(path_, before);
    env_.ResetCounts();
    IniFiles(env_).Load(path_);
    IniFiles(env_).WriteKey(path_, u"s", u"k", u"1");
    ASSERT_EQ(env_.Calls(Call::Read), 2u);  // one read each
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(::testing::Message() << operation << (round ? ", every read short" : ", one read short"));
      WriteBytes(path_, before);
      IniFiles files(env_);
      if (round == 0) {
        env_.FailAt(Call::Read, 1, Fault::ShortRead);
      } else {
        env_.FailEvery(Call::Read, Fault::ShortRead);
      }
      if (std::string(operation) == "Load") {
        const Snapshot snapshot = files.Load(path_);
        if (round == 0) {
          ASSERT_EQ(snapshot.status, ReadStatus::Ok);
          EXPECT_EQ(snapshot.document->bytes(), before);
        } else {
          EXPECT_EQ(snapshot.status, ReadStatus::Unreadable);
          EXPECT_EQ(snapshot.document, nullptr);
        }
      } else {
        EXPECT_EQ(files.WriteKey(path_, u"s", u"k", u"2"), round == 0 ? WriteStatus::Ok : WriteStatus::IoError);
        EXPECT_EQ(ReadBytes(path_), round == 0 ? after : before);
      }
      env_.Heal();
      EXPECT_EQ(ValueIn(files, path_, u"t", u"x"), u"y");
      EXPECT_EQ(folder_.Names(), std::vector<std::string>{"f.ini"});
    }
  }
}

TEST_F(IniFilesTest, CreateFileWritesExactBytesOnce) {
  ASSERT_EQ(files_.CreateFile(path_, "\xFF\xFE"), WriteStatus::Ok);
  EXPECT_EQ(files_.CreateFile(path_, "other"), WriteStatus::Exists);
  ASSERT_EQ(files_.WriteKey(path_, u"s", u"k", u"v"), WriteStatus::Ok);
  EXPECT_EQ(ReadBytes(path_), test::Utf16(u"\r\n[s]\r\nk=v\r\n"));
}

TEST_F(IniFilesTest, CacheParsesOnceWhileTheFileIsUnchanged) {
  WriteBytes(path_, "[s]\nk=1\n");
  std::this_thread::sleep_for(50ms);  // older than a clock step: the stamp alone decides
  ASSERT_EQ(ValueIn(files_, path_, u"s", u"k"), u"1");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ValueIn(files_, path_, u"s", u"k"), u"1");
  EXPECT_EQ(env_.Calls(Call::Read), 1u);
  WriteBytes(path_, "[s]\nk=22\n");
  EXPECT_EQ(ValueIn(files_, path_, u"s", u"k"), u"22");
  EXPECT_EQ(env_.Calls(Call::Read), 2u);
}

TEST_F(IniFilesTest, CacheSeesChangesOfOtherProcessesAtOnce) {
  WriteBytes(path_, "[s]\nk=1\n");
  ASSERT_EQ(ValueIn(files_, path_, u"s", u"k"), u"1");
  // Same size, written in place right away: only the time of the change may tell.
  WriteBytes(path_, "[s]\nk=2\n");
  EXPECT_EQ(ValueIn(files_, path_, u"s", u"k"), u"2");
  int status = InChild([&] {
    PosixEnv env(Flushing::Off);
    IniFiles files(env);
    return static_cast<int>(files.WriteKey(path_, u"s", u"k", u"3"));
  });
  ASSERT_EQ(status, 0);
  EXPECT_EQ(ValueIn(files_, path_, u"s", u"k"), u"3");
}

TEST_F(IniFilesTest, ARequestScopeLooksAtEachFileOnce) {
  WriteBytes(path_, "[s]\nk=1\n");
  {
    const RequestScope request;
    ASSERT_EQ(ValueIn(files_, path_, u"s", u"k"), u"1");
    WriteBytes(path_, "[s]\nk=222\n");  // another process, while the request runs
    EXPECT_EQ(ValueIn(files_, path_, u"s", u"k"), u"1");
    {
      const RequestScope nested;  // the outermost scope counts
      EXPECT_EQ(ValueIn(files_, path_, u"s", u"k"), u"1");
    }
    // The request's own write reads back at once, and it was made on the file as it is.
    ASSERT_EQ(files_.WriteKey(path_, u"s", u"j", u"own"), WriteStatus::Ok);
    EXPECT_EQ(ValueIn(files_, path_, u"s", u"j"), u"own");
    EXPECT_EQ(ValueIn(files_, path_, u"s", u"k"), u"222");
  }
  WriteBytes(path_, "[s]\nk=3333\n");
  EXPECT_EQ(ValueIn(files_, path_, u"s", u"k"), u"3333");  // outside every scope: every read looks
  WriteBytes(path_, "[s]\nk=4\n");
  const RequestScope next;
  EXPECT_EQ(ValueIn(files_, path_, u"s", u"k"), u"4");  // the next request looks again
  // Another thread's request looks for itself.
  std::thread([&] {
    WriteBytes(path_, "[s]\nk=55555\n");
    const RequestScope other;
    EXPECT_EQ(ValueIn(files_, path_, u"s", u"k"), u"55555");
  }).join();
}

// The `k`-th key that writer `writer` adds: prefix, writer, "k", k.
std::string WriterKey(char prefix, int writer, int k) {
  std::string key(1, prefix);  // appended: GCC 12 takes "text" + string for an overlapping copy
  key += std::to_string(writer);
  key += 'k';
  key += std::to_string(k);
  return key;
}

TEST_F(IniFilesTest, ThreadsWritingAtOnceLoseNothing) {
  constexpr int kThreads = 4, kKeys = 50;
  IniFiles files(env_);  // the default wait
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int k = 0; k < kKeys; ++k) {
        std::string key = WriterKey('t', t, k);
        if (files.WriteKey(path_, u"s", std::u16string(key.begin(), key.end()), u"v") != WriteStatus::Ok) ++failures;
        if (!files.Load(path_).document) ++failures;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  auto lines = files.Load(path_).document->SectionLines(u"s");
  EXPECT_EQ(lines->size(), static_cast<size_t>(kThreads * kKeys));
}

TEST_F(IniFilesTest, ProcessesWritingAtOnceLoseNothing) {
  constexpr int kProcesses = 8, kKeys = 200;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = ::fork();
    if (pid == 0) {
      PosixEnv env(Flushing::Off);
      IniFiles files(env);
      for (int k = 0; k < kKeys; ++k) {
        std::string key = WriterKey('p', p, k);
        if (files.WriteKey(path_, u"s", std::u16string(key.begin(), key.end()), u"v") != WriteStatus::Ok) ::_exit(1);
      }
      ::_exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  Snapshot s = files_.Load(path_);
  ASSERT_TRUE(s.document);
  for (int p = 0; p < kProcesses; ++p) {
    for (int k = 0; k < kKeys; ++k) {
      std::string key = WriterKey('p', p, k);
      EXPECT_TRUE(s.document->Value(u"s", std::u16string(key.begin(), key.end()))) << key;
    }
  }
  EXPECT_EQ(s.document->SectionLines(u"s")->size(), static_cast<size_t>(kProcesses * kKeys));
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"f.ini"});
}

TEST_F(IniFilesTest, KilledWritersLeaveTheOldFileOrTheNew) {
  constexpr int kRounds = 300, kWrites = 200;
  const std::string base = "; settings\r\n[s]\r\nfirst=1\r\n; end\r\n";
  // Every state the file may be in: before the first write, and after each.
  std::vector<std::string> states{base};
  for (int i = 0; i < kWrites; ++i) {
    std::u16string key = u"key" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                         std::u16string(static_cast<size_t>(i / 26 + 1), u'x');
    states.push_back(IniDocument(states.back()).WithKey(u"s", key, std::u16string(300, u'v')).bytes);
  }
  std::mt19937 random(12345);
  int midway = 0;
  for (int round = 0; round < kRounds; ++round) {
    WriteBytes(path_, base);
    pid_t pid = ::fork();
    if (pid == 0) {
      PosixEnv env(Flushing::Off);
      IniFiles files(env);
      for (int i = 0; i < kWrites; ++i) {
        std::u16string key = u"key" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                             std::u16string(static_cast<size_t>(i / 26 + 1), u'x');
        files.WriteKey(path_, u"s", key, std::u16string(300, u'v'));
      }
      ::_exit(0);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    std::string now = ReadBytes(path_);
    auto found = std::find(states.begin(), states.end(), now);
    ASSERT_NE(found, states.end()) << "round " << round << ": a state no write produced";
    if (found != states.begin() && found != states.end() - 1) ++midway;
  }
  EXPECT_GT(midway, 0) << "no writer was killed between two writes";
  ASSERT_EQ(files_.WriteKey(path_, u"s", u"last", u"1"), WriteStatus::Ok);
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"f.ini"});
}

}  // namespace
}  // namespace zol::ini
