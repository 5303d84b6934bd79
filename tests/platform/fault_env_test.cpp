// The fault-injecting test environment: which call fails, what it answers and leaves, the counts.

#include "fault_env.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <stdexcept>
#include <thread>

#include "scratch.h"

namespace zol::test {
namespace {

using namespace std::chrono_literals;
using platform::FileLock;
using platform::FileStamp;
using platform::FsStatus;
using platform::NewFile;

// Checks a FaultEnv laid over a scratch environment: faults are planned by kind of call, calls are
// made through `env_`, and then status, output and counters are compared. Calls made straight on
// `scratch_.env()` bypass the plan and the counters, so tests use them for preparation. The
// members must stay in this order, since `env_` and `file_` are both initialized from `scratch_`.
// Each test gets a fresh fixture, so no plan or count carries over.
class FaultEnvTest : public ::testing::Test {
 protected:
  Scratch scratch_;
  FaultEnv env_{scratch_.env()};
  std::string file_ = scratch_.Write("file", "0123456789").string();

  FsStatus StatOnce() {
    FileStamp stamp;
    return env_.Stat(file_, stamp);
  }
};

TEST_F(FaultEnvTest, NthCallOfAKindFailsOnceAndEveryCallIsCounted) {
  // The position counts calls of the planned kind alone: Stat, Read, Stat, Stat puts the fault on
  // the third call overall, which is the second Stat.
  env_.FailAt(Call::Stat, 2, Fault::NoSpace);
  EXPECT_EQ(StatOnce(), FsStatus::Ok);
  std::string bytes;
  FileStamp stamp;
  EXPECT_EQ(env_.Read(file_, 100, bytes, stamp),
            FsStatus::Ok);  // another kind: not counted for Stat
  EXPECT_EQ(StatOnce(), FsStatus::NoSpace);
  EXPECT_EQ(StatOnce(), FsStatus::Ok);
  EXPECT_EQ(env_.Calls(Call::Stat), 3u);
  EXPECT_EQ(env_.Calls(Call::Read), 1u);
  EXPECT_EQ(env_.Calls(Call::AnyIo), 4u);
  EXPECT_EQ(env_.History(), (std::vector<Call>{Call::Stat, Call::Read, Call::Stat, Call::Stat}));
  EXPECT_EQ(env_.LastReadLimit(), 100u);

  // Counted again from zero; a fault planned before counts from when it was planned.
  env_.FailAt(Call::AnyIo, 2);
  // The reset clears counts and history but keeps the plan. Four calls were already made when the
  // fault was planned, so its 2 is relative: the Stat below is the first call and the Read the
  // second.
  env_.ResetCounts();
  EXPECT_EQ(env_.Calls(Call::AnyIo), 0u);
  EXPECT_TRUE(env_.History().empty());
  EXPECT_EQ(StatOnce(), FsStatus::Ok);
  EXPECT_EQ(env_.Read(file_, 100, bytes, stamp), FsStatus::IoError);  // any kind meets it
  // `bytes` still held the ten characters of the earlier successful read, so this shows that a
  // failing Read empties its output.
  EXPECT_EQ(bytes, "");
  EXPECT_EQ(env_.Read(file_, 100, bytes, stamp), FsStatus::Ok);
  // Stat, the failed Read and the repeated Read make three: a call that fails is counted too.
  EXPECT_EQ(env_.Calls(Call::AnyIo), 3u);
}

TEST_F(FaultEnvTest, FailEveryLastsUntilHealAndTwoFaultsAtOneCallAreBothSpent) {
  env_.FailEvery(Call::Stat, Fault::AccessDenied);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(StatOnce(), FsStatus::AccessDenied);
  env_.Heal();
  EXPECT_EQ(StatOnce(), FsStatus::Ok);

  env_.FailAt(Call::Stat, 1, Fault::NoSpace);
  // Both plans fall due at the same Stat, one through its own kind and one through AnyIo. Only one
  // status can be answered, yet the other plan is used up as well, or the second Stat below would
  // fail.
  env_.FailAt(Call::AnyIo, 1, Fault::IoError);
  EXPECT_EQ(StatOnce(), FsStatus::NoSpace);  // the one planned first
  EXPECT_EQ(StatOnce(), FsStatus::Ok);

  // Positions start at 1. ShortRead is accepted for Read alone, so even AnyIo, which covers other
  // kinds as well, is refused.
  EXPECT_THROW(env_.FailAt(Call::Stat, 0), std::invalid_argument);
  EXPECT_THROW(env_.FailAt(Call::Stat, 1, Fault::ShortRead), std::invalid_argument);
  EXPECT_THROW(env_.FailAt(Call::AnyIo, 1, Fault::ShortRead), std::invalid_argument);
  EXPECT_THROW(env_.FailEvery(Call::Write, Fault::ShortRead), std::invalid_argument);
  // A refused plan must leave nothing behind that a later call could meet.
  EXPECT_EQ(StatOnce(), FsStatus::Ok);
}

// Each fallible service, made to fail with each fault: the status it answers and what it leaves.
TEST_F(FaultEnvTest, EachServiceAnswersEachFaultAndLeavesTheFilesAlone) {
  const std::string folder = scratch_.root().string();
  const std::string target = scratch_.root().string() + "/target";
  // One call of each kind on fresh files; the calls that need a new file or a lock get a real one.
  const std::map<Call, std::function<FsStatus()>> calls = {
      {Call::Stat, [&] { return StatOnce(); }},
      {Call::Read,
       [&] {
         // Filled beforehand so that a failing Read has to clear it, not merely leave it
         // untouched.
         std::string bytes = "left over";
         FileStamp stamp;
         FsStatus status = env_.Read(file_, 100, bytes, stamp);
         EXPECT_EQ(bytes, status == FsStatus::Ok ? "0123456789" : "");
         return status;
       }},
      {Call::ResolveLinks,
       [&] {
         std::string found;
         return env_.ResolveLinks(file_, found);
       }},
      {Call::Lock,
       [&] {
         FileLock lock;
         FsStatus status = env_.Lock(file_, 0ms, lock);
         if (status == FsStatus::Ok) env_.Unlock(lock);
         return status;
       }},
      {Call::CreateBeside,
       [&] {
         NewFile file;
         FsStatus status = env_.CreateBeside(target, nullptr, file);
         if (status == FsStatus::Ok) env_.Discard(file);
         return status;
       }},
      {Call::Write,
       [&] {
         NewFile file;
         // Made through the wrapped environment, so that only the Write below is counted and can
         // meet the planned fault.
         EXPECT_EQ(scratch_.env().CreateBeside(target, nullptr, file), FsStatus::Ok);
         FsStatus status = env_.Write(file, "abcdef");
         // A failing write has put half of the bytes down.
         EXPECT_EQ(ReadFile(file.path), status == FsStatus::Ok ? "abcdef" : "abc");
         env_.Discard(file);
         return status;
       }},
      {Call::Flush,
       [&] {
         NewFile file;
         EXPECT_EQ(scratch_.env().CreateBeside(target, nullptr, file), FsStatus::Ok);
         FsStatus status = env_.Flush(file);
         env_.Discard(file);
         return status;
       }},
      {Call::Rename,
       [&] {
         NewFile file;
         EXPECT_EQ(scratch_.env().CreateBeside(file_, nullptr, file), FsStatus::Ok);
         FsStatus status = env_.Rename(file, file_, true);
         env_.Discard(file);
         // A successful rename has put the empty new file in place of `file_`, so the content is
         // restored for the later calls and for the check after each fault.
         if (status == FsStatus::Ok) WriteFile(file_, "0123456789");
         return status;
       }},
      {Call::FlushFolder, [&] { return env_.FlushFolder(file_); }},
      {Call::CreateTempFile,
       [&] {
         NewFile file;
         FsStatus status = env_.CreateTempFile(folder, "t", file);
         EXPECT_EQ(file.path.empty(), status != FsStatus::Ok);
         if (status == FsStatus::Ok) env_.Discard(file);
         // `is_empty` throws when the folder does not exist; the fault-free call that comes first
         // for each kind has already made it.
         EXPECT_TRUE(fs::is_empty(platform::UserTempFolder(folder)));
         return status;
       }},
      {Call::ReadBack,
       [&] {
         NewFile file;
         EXPECT_EQ(scratch_.env().CreateTempFile(folder, "t", file), FsStatus::Ok);
         EXPECT_EQ(scratch_.env().Write(file, "abc"), FsStatus::Ok);
         std::string bytes = "left over";
         FsStatus status = env_.ReadBack(file, 100, bytes);
         EXPECT_EQ(bytes, status == FsStatus::Ok ? "abc" : "");
         env_.Discard(file);
         return status;
       }},
      {Call::RemoveFile,
       [&] {
         // Written anew each time, since a successful removal takes it away and a failed one must
         // leave "old" to be found.
         WriteFile(target, "old");
         return env_.RemoveFile(target);
       }},
  };
  // ShortRead has no row here: it applies to Read alone and answers Ok, so it has a test of its
  // own.
  struct Answer {
    Fault fault;
    FsStatus status;
  } answers[] = {{Fault::IoError, FsStatus::IoError},
                 {Fault::NoSpace, FsStatus::NoSpace},
                 {Fault::AccessDenied, FsStatus::AccessDenied},
                 {Fault::TooLarge, FsStatus::TooLarge}};
  for (const auto& [kind, call] : calls) {
    ASSERT_EQ(call(), FsStatus::Ok) << kind;
    for (const Answer& answer : answers) {
      env_.FailAt(kind, 1, answer.fault);
      // Lock is the one exception: a denied access is answered as ReadOnly, the status for a
      // caller who may not write the file.
      const FsStatus expected = kind == Call::Lock && answer.fault == Fault::AccessDenied
                                    ? FsStatus::ReadOnly
                                    : answer.status;
      EXPECT_EQ(call(), expected) << kind << ", " << answer.fault;
      EXPECT_EQ(ReadFile(file_), "0123456789") << kind << ", " << answer.fault;
      if (kind == Call::RemoveFile) {
        EXPECT_EQ(ReadFile(target), "old") << answer.fault;
      }
      EXPECT_EQ(call(), FsStatus::Ok) << kind << ", " << answer.fault << ": once only";
    }
  }
  // Nine calls for each kind: one without a fault, then for each of four faults one that fails and
  // one that succeeds. Twelve kinds give 108.
  EXPECT_EQ(env_.Calls(Call::AnyIo), calls.size() * 9);
}

TEST_F(FaultEnvTest, ShortReadDeliversHalfTheFileWithTheWholeFilesStamp) {
  env_.FailAt(Call::Read, 1, Fault::ShortRead);
  std::string bytes;
  FileStamp stamp;
  // The status is Ok although 5 of 10 bytes arrive; only comparing the length with `stamp.size`
  // reveals the loss.
  ASSERT_EQ(env_.Read(file_, 100, bytes, stamp), FsStatus::Ok);
  EXPECT_EQ(bytes, "01234");
  EXPECT_EQ(stamp.size, 10u);
  ASSERT_EQ(env_.Read(file_, 100, bytes, stamp), FsStatus::Ok);
  EXPECT_EQ(bytes, "0123456789");
  // A file that cannot be read is not read short, and an empty one has no half.
  env_.FailEvery(Call::Read, Fault::ShortRead);
  // The limit of 4 is below the file's 10 bytes, so the real error wins over the planned short
  // read, even though half the file, 5 bytes, is all that would be delivered.
  EXPECT_EQ(env_.Read(file_, 4, bytes, stamp), FsStatus::TooLarge);
  EXPECT_EQ(bytes, "");
  EXPECT_EQ(env_.Read(scratch_.Write("empty", "").string(), 4, bytes, stamp), FsStatus::Ok);
  EXPECT_EQ(bytes, "");
}

TEST_F(FaultEnvTest, AfterNextResolveRunsOnceWithTheTarget) {
  std::vector<std::string> seen;
  env_.AfterNextResolve([&](const std::string& target) { seen.push_back(target); });
  std::string target;
  ASSERT_EQ(env_.ResolveLinks(file_, target), FsStatus::Ok);
  // The second call finds the hook already spent, so `seen` keeps a single entry. `file_` is no
  // link and therefore resolves to itself.
  ASSERT_EQ(env_.ResolveLinks(file_, target), FsStatus::Ok);
  EXPECT_EQ(seen, std::vector<std::string>{file_});
}

// From several threads at once, every call is counted and a planned fault meets exactly one call.
TEST_F(FaultEnvTest, CountsAndFaultsHoldAcrossThreads) {
  constexpr int kThreads = 8, kCalls = 200;
  // Must lie within the 8 * 200 = 1600 calls made below, or no call would meet the fault.
  env_.FailAt(Call::Stat, 777);
  std::atomic<int> failed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kCalls; ++i) {
        // StatOnce keeps its stamp in a local variable, so the threads share only `env_`, the
        // unchanging `file_` and the atomic counter.
        if (StatOnce() != FsStatus::Ok) ++failed;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(env_.Calls(Call::Stat), static_cast<uint64_t>(kThreads * kCalls));
  // Only the size is compared, which shows that no entry was lost when threads recorded calls
  // together.
  EXPECT_EQ(env_.History().size(), static_cast<size_t>(kThreads * kCalls));
}

// The process services are the wrapped environment's; the attached caches are the FaultEnv's own.
TEST_F(FaultEnvTest, ProcessServicesPassAndCachesAreItsOwn) {
  // Set on the wrapped environment after `env_` was built, so the answer below must be asked for
  // at the time of the call, not copied at construction.
  scratch_.env().SetVariable("ZOL_PROBE", "1");
  EXPECT_EQ(env_.Variable("ZOL_PROBE"), "1");
  EXPECT_EQ(env_.TempFolder(), scratch_.tmp().string());
  scratch_.env().SetLibraryFolder(scratch_.root().string());
  EXPECT_EQ(env_.FindModule("file"), file_);
  uint8_t random[16] = {};
  EXPECT_TRUE(env_.FillRandom(random, sizeof random));
  // Variables, folders, the module search and randomness do not count as I/O, so using them does
  // not shift the position of a planned AnyIo fault.
  EXPECT_EQ(env_.Calls(Call::AnyIo), 0u);

  struct Cache {
    explicit Cache(platform::Env& owner) : env(&owner) {}
    platform::Env* env;
  };
  // The attached object is built with the environment it is asked from. Were the wrapped
  // environment's cache handed out here, calls made through its `env` would bypass the planned
  // faults.
  EXPECT_EQ(env_.Attached<Cache>().env, &env_);
  EXPECT_EQ(scratch_.env().Attached<Cache>().env, &scratch_.env());
}

}  // namespace
}  // namespace zol::test
