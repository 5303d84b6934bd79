// Transactions of the INI engine on disk: what the transaction and other engines see while it is
// open, what its end leaves, locks held and given back, failures part way through a commit.

#include "ini/transaction.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fault_env.h"
#include "ini/commit_journal.h"
#include "ini/ini_files.h"
#include "ini_test_util.h"
#include "platform/system_env.h"

namespace zol::ini {
namespace {

using namespace std::chrono_literals;
using platform::FsStatus;
using test::Call;
using test::Fault;
using test::ReadBytes;
using test::WriteBytes;
using Keys = std::vector<std::pair<std::u16string_view, std::u16string_view>>;

// The system's environment, keeping the names of the files it was asked to lock, in order, and
// running a hook before each new file is made: lets a test act between two publications of one
// commit.
class RecordingEnv final : public platform::SystemEnv {
 public:
  RecordingEnv() : platform::SystemEnv(platform::Flushing::Off) {}

  FsStatus Lock(const std::string& path, std::chrono::milliseconds timeout,
                platform::FileLock& lock) override {
    locked.push_back(std::filesystem::path(test::Utf8Path(path)).filename().string());
    return platform::SystemEnv::Lock(path, timeout, lock);
  }
  FsStatus CreateBeside(const std::string& target, const platform::FileStamp* keep,
                        platform::NewFile& file) override {
    if (beforeNewFile) beforeNewFile();
    return platform::SystemEnv::CreateBeside(target, keep, file);
  }

  std::vector<std::string> locked;      // file names, as Lock was called
  std::function<void()> beforeNewFile;  // run at the start of every CreateBeside
};

std::optional<std::u16string> ValueIn(IniFiles& files, const std::string& path,
                                      std::u16string_view section, std::u16string_view key) {
  const Snapshot snapshot = files.Load(path);
  return snapshot.view ? snapshot.view->Value(section, key) : std::nullopt;
}

class TransactionTest : public ::testing::Test {
 protected:
  // The file's identity: a file replaced since shows another.
  uint64_t InodeOf(const std::string& path) {
    platform::FileStamp stamp;
    EXPECT_EQ(otherEnv_.Stat(path, stamp), FsStatus::Ok) << path;
    return stamp.inode;
  }

  test::IniScratchFolder folder_;
  std::string a_ = folder_.File("a.ini");
  std::string b_ = folder_.File("b.ini");
  RecordingEnv real_;
  test::FaultEnv env_{real_};
  IniFiles files_{env_, IniFiles::Options{200ms, 64}};
  // Another engine, as another process has: its own environment, its own locks and cache.
  platform::SystemEnv otherEnv_{platform::Flushing::Off};
  IniFiles other_{otherEnv_, IniFiles::Options{100ms, 64}};
};

TEST_F(TransactionTest, EditsAreSeenInsideAndPublishedWholeAtCommit) {
  const std::string c = folder_.File("c.ini");
  WriteBytes(a_, "[s]\nk=1\n");
  WriteBytes(b_, "[t]\r\nx=1\r\n");
  WriteBytes(c, "[s]\nk=1\n");
  const uint64_t inodeOfC = InodeOf(c);
  Transaction transaction(files_);
  {
    const Transaction::Scope active(&transaction);
    ASSERT_EQ(files_.WriteKey(a_, u"s", u"k", u"2"), WriteStatus::Ok);
    ASSERT_EQ(files_.WriteKeys(a_, u"new", Keys{{u"n", u"1"}, {u"m", u"2"}}), WriteStatus::Ok);
    ASSERT_EQ(files_.RenameSection(b_, u"t", u"u", Keys{{u"y", u"2"}}), WriteStatus::Ok);
    // Changed and changed back: nothing to publish.
    ASSERT_EQ(files_.WriteKey(c, u"s", u"k", u"2"), WriteStatus::Ok);
    ASSERT_EQ(files_.WriteKey(c, u"s", u"k", u"1"), WriteStatus::Ok);
    EXPECT_EQ(files_.RenameSection(b_, u"missing", u"v"), WriteStatus::SectionMissing);
    EXPECT_EQ(ValueIn(files_, a_, u"s", u"k"), u"2");
    EXPECT_EQ(ValueIn(files_, a_, u"NEW", u"m"), u"2");
    EXPECT_EQ(ValueIn(files_, b_, u"u", u"y"), u"2");
    EXPECT_FALSE(files_.Load(b_).view->HasSection(u"t"));
    EXPECT_EQ(ValueIn(other_, a_, u"s", u"k"), u"1");
  }
  // Outside the transaction's scope and to another engine the files are as they were.
  EXPECT_EQ(ValueIn(files_, a_, u"s", u"k"), u"1");
  EXPECT_EQ(ValueIn(other_, b_, u"u", u"y"), std::nullopt);
  EXPECT_EQ(ReadBytes(a_), "[s]\nk=1\n");
  EXPECT_EQ(ReadBytes(b_), "[t]\r\nx=1\r\n");

  env_.ResetCounts();
  ASSERT_EQ(transaction.Commit(), WriteStatus::Ok);
  EXPECT_EQ(env_.Calls(Call::Rename), 3u)
      << "each changed file is replaced once, after a journal of both";
  EXPECT_EQ(ReadBytes(a_), "[s]\nk=2\n[new]\nn=1\nm=2\n");
  EXPECT_EQ(ReadBytes(b_), "[u]\r\nx=1\r\ny=2\r\n");
  EXPECT_EQ(InodeOf(c), inodeOfC);
  EXPECT_EQ(ValueIn(other_, b_, u"u", u"y"), u"2");
  EXPECT_EQ(ValueIn(files_, a_, u"s", u"k"), u"2");
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"a.ini", "b.ini", "c.ini"}));
}

// Discarding, or destroying the transaction, writes nothing and gives the locks back.
TEST_F(TransactionTest, EndWithoutCommitWritesNothingAndReleasesTheLocks) {
  for (const bool discard : {true, false}) {
    SCOPED_TRACE(discard ? "discarded" : "destroyed");
    WriteBytes(a_, "[s]\nk=1\n");
    std::filesystem::remove(test::Utf8Path(folder_.File("c.ini")));
    const uint64_t inode = InodeOf(a_);
    {
      Transaction transaction(files_);
      const Transaction::Scope active(&transaction);
      ASSERT_EQ(files_.WriteKey(a_, u"s", u"k", u"2"), WriteStatus::Ok);
      ASSERT_EQ(files_.WriteKey(b_, u"s", u"k", u"2"), WriteStatus::Ok);
      ASSERT_EQ(files_.CreateFile(folder_.File("c.ini"), "\xFF\xFE"), WriteStatus::Ok);
      if (discard) {
        transaction.Discard();
        EXPECT_TRUE(transaction.ended());
        // Ended, the transaction no longer answers: reads see the file.
        EXPECT_EQ(ValueIn(files_, a_, u"s", u"k"), u"1");
      }
    }
    EXPECT_EQ(ReadBytes(a_), "[s]\nk=1\n");
    EXPECT_EQ(InodeOf(a_), inode);
    // A missing file made whole is made at once: no lock could guard its name until the commit.
    EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"a.ini", "c.ini"}));
    EXPECT_EQ(other_.WriteKey(a_, u"s", u"k", u"3"), WriteStatus::Ok);
  }
}

// Another engine's writer waits for the file's lock while the transaction holds it and gives up
// at its deadline; once the transaction ends it writes.
TEST_F(TransactionTest, AnotherWriterIsBusyUntilTheTransactionEnds) {
  WriteBytes(a_, "[s]\nk=1\n");
  Transaction transaction(files_);
  ASSERT_EQ(transaction.Include({a_}), WriteStatus::Ok);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(other_.WriteKey(a_, u"s", u"k", u"2"), WriteStatus::Busy);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
  // Another engine's transaction cannot take the file either.
  Transaction second(other_);
  EXPECT_EQ(second.Include({a_}), WriteStatus::Busy);
  second.Discard();
  EXPECT_EQ(ReadBytes(a_), "[s]\nk=1\n");
  ASSERT_EQ(transaction.Commit(), WriteStatus::Ok);
  EXPECT_EQ(other_.WriteKey(a_, u"s", u"k", u"2"), WriteStatus::Ok);
  EXPECT_EQ(ReadBytes(a_), "[s]\nk=2\n");
}

// A publication that fails makes the whole commit fail: the files published before it get their
// old bytes back, and the file that failed is as it was, even where its new bytes were already in
// place (a folder flush that failed after the rename). The files are published in the order the
// transaction first changed them, after the journal of them all, so the second changed is the
// third publication of the commit; a journal that cannot be written fails the commit before any.
TEST_F(TransactionTest, FailedPublicationLeavesEveryFileAsBefore) {
  struct Case {
    Call call;
    uint64_t nth;  // within the commit
    bool bFirst;   // b is changed before a
    std::string failed;
  };
  const Case cases[] = {
      {Call::Rename, 3, false, "b.ini"},      {Call::Write, 3, false, "b.ini"},
      {Call::Flush, 3, false, "b.ini"},       {Call::CreateBeside, 3, false, "b.ini"},
      {Call::FlushFolder, 3, false, "b.ini"}, {Call::FlushFolder, 2, false, "a.ini"},
      {Call::Rename, 2, false, "a.ini"},      {Call::Rename, 3, true, "a.ini"},
      {Call::Rename, 1, false, "a.ini"},      {Call::Write, 1, true, "a.ini"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.call << " " << c.nth << (c.bFirst ? ", b first" : ""));
    WriteBytes(a_, "[s]\nk=1\n");
    WriteBytes(b_, "[t]\nx=1\n");
    const std::string missing = folder_.File("new.ini");
    Transaction transaction(files_);
    {
      const Transaction::Scope active(&transaction);
      if (c.bFirst) {
        ASSERT_EQ(files_.WriteKey(b_, u"t", u"x", u"2"), WriteStatus::Ok);
      }
      ASSERT_EQ(files_.WriteKey(a_, u"s", u"k", u"2"), WriteStatus::Ok);
      ASSERT_EQ(files_.WriteKey(b_, u"t", u"x", u"2"), WriteStatus::Ok);
      ASSERT_EQ(files_.WriteKey(missing, u"n", u"k", u"v"), WriteStatus::Ok);  // published last
    }
    env_.FailAt(c.call, c.nth, c.call == Call::Write ? Fault::NoSpace : Fault::IoError);
    EXPECT_NE(transaction.Commit(), WriteStatus::Ok);
    env_.Heal();
    EXPECT_EQ(std::filesystem::path(test::Utf8Path(transaction.failedPath())).filename().string(),
              c.failed);
    EXPECT_EQ(ReadBytes(a_), "[s]\nk=1\n");
    EXPECT_EQ(ReadBytes(b_), "[t]\nx=1\n");
    EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"a.ini", "b.ini"}));
    EXPECT_EQ(ValueIn(files_, b_, u"t", u"x"), u"1");
    EXPECT_EQ(other_.WriteKey(b_, u"t", u"x", u"3"), WriteStatus::Ok) << "locks given back";
  }
}

// While a commit is publishing, a file already published is still the transaction's: another
// writer that comes between two publications waits, so that undoing the commit cannot overwrite
// what that writer wrote.
TEST_F(TransactionTest, PublishedFileStaysLockedUntilTheCommitEnds) {
  WriteBytes(a_, "[s]\nk=1\n");
  WriteBytes(b_, "[t]\nx=1\n");
  Transaction transaction(files_);
  {
    const Transaction::Scope active(&transaction);
    ASSERT_EQ(files_.WriteKey(a_, u"s", u"k", u"2"), WriteStatus::Ok);
    ASSERT_EQ(files_.WriteKey(b_, u"t", u"x", u"2"), WriteStatus::Ok);
  }
  // The third new file is b's, after the journal's and a's: a is in place by then.
  int newFiles = 0;
  std::optional<WriteStatus> between;
  real_.beforeNewFile = [&] {
    if (++newFiles == 3) between = other_.WriteKey(a_, u"s", u"other", u"1");
  };
  env_.FailAt(Call::Rename, 3);
  EXPECT_EQ(transaction.Commit(), WriteStatus::IoError);
  real_.beforeNewFile = nullptr;
  EXPECT_EQ(between, WriteStatus::Busy);
  EXPECT_EQ(ReadBytes(a_), "[s]\nk=1\n");
  EXPECT_EQ(other_.WriteKey(a_, u"s", u"other", u"1"), WriteStatus::Ok);
}

// A file the transaction makes whole (CreateFile) is made at once, since no lock can guard a name
// that nothing bears; one an edit adds to a missing file is there for the transaction at once and
// for everyone else at the commit; an edit that adds nothing creates no file, not even for the
// transaction.
TEST_F(TransactionTest, FilesCreatedInTheTransactionAppearAtCommit) {
  const std::string created = folder_.File("created.ini");
  const std::string written = folder_.File("written.ini");
  const std::string untouched = folder_.File("untouched.ini");
  Transaction transaction(files_);
  {
    const Transaction::Scope active(&transaction);
    EXPECT_EQ(files_.DeleteSection(created, u"s"), WriteStatus::Ok);
    EXPECT_EQ(files_.WriteKey(created, u"s]", u"k", u"v"), WriteStatus::Refused);
    EXPECT_FALSE(files_.Exists(created));
    EXPECT_EQ(files_.Load(created).status, ReadStatus::Missing);
    EXPECT_EQ(files_.ProbeWrite(created), WriteStatus::NoFolder);
    ASSERT_EQ(files_.CreateFile(created, "\xFF\xFE"), WriteStatus::Ok);
    EXPECT_EQ(files_.CreateFile(created, "\xFF\xFE"), WriteStatus::Exists);
    ASSERT_EQ(files_.WriteKey(created, u"s", u"k", u"v"), WriteStatus::Ok);
    ASSERT_EQ(files_.WriteKey(written, u"s", u"k", u"v"), WriteStatus::Ok);
    EXPECT_EQ(files_.DeleteSection(untouched, u"s"), WriteStatus::Ok);
    for (const std::string& path : {created, written}) {
      EXPECT_TRUE(files_.Exists(path)) << path;
      EXPECT_EQ(ValueIn(files_, path, u"s", u"k"), u"v") << path;
      EXPECT_EQ(files_.ProbeWrite(path), WriteStatus::Ok) << path;
    }
    EXPECT_EQ(files_.CreateFile(folder_.File("none/f.ini"), ""), WriteStatus::NoFolder);
    EXPECT_EQ(folder_.Names(), std::vector<std::string>{"created.ini"});
  }
  EXPECT_EQ(other_.Load(written).status, ReadStatus::Missing);
  ASSERT_EQ(transaction.Commit(), WriteStatus::Ok);
  EXPECT_EQ(ReadBytes(created), test::Utf16(u"[s]\r\nk=v\r\n"));
  EXPECT_EQ(ReadBytes(written), "[s]\r\nk=v\r\n");
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"created.ini", "written.ini"}));
}

// A file that cannot be read is never taken for an empty one: edits of it fail and the commit
// leaves it alone.
TEST_F(TransactionTest, FileThatCannotBeReadRefusesEdits) {
  WriteBytes(a_, "[s]\nk=1\n");
  Transaction transaction(files_);
  {
    const Transaction::Scope active(&transaction);
    env_.FailAt(Call::Read, 1);
    EXPECT_EQ(files_.Load(a_).status, ReadStatus::Unreadable);
    EXPECT_EQ(files_.WriteKey(a_, u"s", u"k", u"2"), WriteStatus::IoError);
    EXPECT_EQ(files_.CreateFile(a_, ""), WriteStatus::Exists);
  }
  EXPECT_EQ(transaction.Commit(), WriteStatus::Ok);
  EXPECT_EQ(ReadBytes(a_), "[s]\nk=1\n");
}

// A read-only file (no write permission at all, which holds for root too) is read as it is: an
// edit that would change it is refused, one that changes nothing succeeds.
TEST_F(TransactionTest, ReadOnlyFileRefusesChangesOnly) {
  WriteBytes(a_, "[s]\nk=1\n");
  std::filesystem::permissions(test::Utf8Path(a_),
                               std::filesystem::perms::owner_write |
                                   std::filesystem::perms::group_write |
                                   std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  const uint64_t inode = InodeOf(a_);
  Transaction transaction(files_);
  ASSERT_EQ(transaction.Include({a_}), WriteStatus::Ok);
  {
    const Transaction::Scope active(&transaction);
    EXPECT_EQ(files_.WriteKey(a_, u"s", u"k", u"2"), WriteStatus::ReadOnly);
    EXPECT_EQ(files_.DeleteSection(a_, u"s"), WriteStatus::ReadOnly);
    EXPECT_EQ(files_.WriteKey(a_, u"s", u"k", u"1"), WriteStatus::Ok);
    EXPECT_EQ(files_.DeleteSection(a_, u"none"), WriteStatus::Ok);
    EXPECT_EQ(files_.RenameSection(a_, u"none", u"t"), WriteStatus::SectionMissing);
    EXPECT_EQ(files_.ProbeWrite(a_), WriteStatus::ReadOnly);
    EXPECT_EQ(ValueIn(files_, a_, u"s", u"k"), u"1");
  }
  EXPECT_EQ(transaction.Commit(), WriteStatus::Ok);
  EXPECT_EQ(ReadBytes(a_), "[s]\nk=1\n");
  EXPECT_EQ(InodeOf(a_), inode);
  std::filesystem::permissions(test::Utf8Path(a_), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
}

// One file under two names (a symbolic link) is one file to the transaction: locked once, its
// edits through either name in one copy, published once.
TEST_F(TransactionTest, ReadsWithoutLocksLookForAKilledCommitsJournalOnceAFileWasReplaced) {
  WriteBytes(a_, "[s]\nstate=1\n");
  WriteBytes(b_, "[s]\nstate=1\n");
  // One request that only reads, as the driver makes it: both files declared, one read of each.
  const auto read = [&] {
    Transaction reading(files_);
    const Transaction::Scope active(&reading);
    reading.Order({a_, b_});
    reading.ReadWithoutLocks();
    std::optional<std::u16string> first = ValueIn(files_, a_, u"s", u"state");
    std::optional<std::u16string> second = ValueIn(files_, b_, u"s", u"state");
    reading.Discard();
    return std::pair(first.value_or(u"?"), second.value_or(u"?"));
  };
  EXPECT_EQ(read(), std::pair(std::u16string(u"1"), std::u16string(u"1")));
  // The files as the last look found them: nothing to ask but where the names lead (and, for
  // files this fresh, their bytes, which the clock cannot yet tell from newer ones).
  env_.ResetCounts();
  EXPECT_EQ(read(), std::pair(std::u16string(u"1"), std::u16string(u"1")));
  EXPECT_EQ(env_.Calls(Call::Stat), 0u);

  // A commit killed after its journal and the replacement of one file: the next read completes it
  // under the locks and sees both files new.
  std::string first, second;
  ASSERT_EQ(real_.ResolveLinks(a_, first), FsStatus::Ok);
  ASSERT_EQ(real_.ResolveLinks(b_, second), FsStatus::Ok);
  const std::string state2 = "[s]\nstate=2\n";
  WriteBytes(JournalPathOf(std::min(first, second)),
             EncodeJournal({{first, state2}, {second, state2}}));
  ASSERT_EQ(other_.WriteKey(b_, u"s", u"state", u"2"), WriteStatus::Ok);
  EXPECT_EQ(read(), std::pair(std::u16string(u"2"), std::u16string(u"2")));
  EXPECT_EQ(ReadBytes(a_), state2);
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"a.ini", "b.ini"}));
}

TEST_F(TransactionTest, FileUnderTwoNamesIsHeldOnce) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links need a privilege on Windows";
#else
  WriteBytes(a_, "[s]\nk=1\n");
  const std::string link = folder_.File("link.ini");
  std::filesystem::create_symlink("a.ini", link);
  Transaction transaction(files_);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(transaction.Include({link, a_}), WriteStatus::Ok);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 200ms) << "waited for its own lock";
  {
    const Transaction::Scope active(&transaction);
    ASSERT_EQ(files_.WriteKey(link, u"s", u"k", u"2"), WriteStatus::Ok);
    ASSERT_EQ(files_.WriteKey(a_, u"s", u"j", u"3"), WriteStatus::Ok);
    EXPECT_EQ(ValueIn(files_, a_, u"s", u"k"), u"2");
    EXPECT_EQ(ValueIn(files_, link, u"s", u"j"), u"3");
  }
  env_.ResetCounts();
  ASSERT_EQ(transaction.Commit(), WriteStatus::Ok);
  EXPECT_EQ(env_.Calls(Call::Rename), 1u);
  EXPECT_EQ(ReadBytes(a_), "[s]\nk=2\nj=3\n");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ValueIn(files_, link, u"s", u"j"), u"3");
#endif
}

// Include locks its files in one order, whatever order they are named in, so that two
// transactions that include the same files never wait for each other in a circle.
TEST_F(TransactionTest, IncludeLocksInOneOrder) {
  for (const auto& named : {std::vector<std::string>{b_, a_}, std::vector<std::string>{a_, b_}}) {
    WriteBytes(a_, "");
    WriteBytes(b_, "");
    real_.locked.clear();
    Transaction transaction(files_);
    ASSERT_EQ(transaction.Include(named), WriteStatus::Ok);
    EXPECT_EQ(real_.locked, (std::vector<std::string>{"a.ini", "b.ini"}));
  }
}

}  // namespace
}  // namespace zol::ini
