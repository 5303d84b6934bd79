// INI files on disk: cached reads, safe writes, locking between processes and threads. What only
// POSIX file systems have (permission bits, owners, symbolic links, flock) is tested in
// ini_files_posix_test.cpp.

#include "ini/ini_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <thread>
#include <tuple>

#include "fault_env.h"
#include "ini/request_scope.h"
#include "ini_test_util.h"
#include "child_process.h"
#include "ini_files_fixture.h"
#include "platform/system_env.h"

namespace zol::ini {
namespace {

using namespace std::chrono_literals;
using platform::Flushing;
using platform::SystemEnv;
using test::Call;
using test::Fault;
using test::FaultEnv;
using test::ReadBytes;
using test::WriteBytes;
using testing::IniFilesTest;
using testing::ValueIn;

// What the child processes of the tests below do, each with an engine of its own.

// WriteKey <path> <section> <key> <value>: one write; exits with its WriteStatus.
ZOL_CHILD_MODE(WriteKey) {
  if (args.size() != 4) return 125;
  SystemEnv env(Flushing::Off);
  IniFiles files(env);
  const auto wide = [](const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
  };
  return static_cast<int>(files.WriteKey(args[0], wide(args[1]), wide(args[2]), wide(args[3])));
}

// The `k`-th key that writer `writer` adds: prefix, writer, "k", k.
std::string WriterKey(char prefix, int writer, int k) {
  std::string key(1, prefix);  // appended: GCC 12 takes "text" + string for an overlapping copy
  key += std::to_string(writer);
  key += 'k';
  key += std::to_string(k);
  return key;
}

// AddKeys <path> <writer> <count>: adds keys WriterKey('p', writer, 0..count-1) to section "s";
// exits with 1 at the first write that fails.
ZOL_CHILD_MODE(AddKeys) {
  if (args.size() != 3) return 125;
  const int writer = std::stoi(args[1]), count = std::stoi(args[2]);
  SystemEnv env(Flushing::Off);
  IniFiles files(env);
  for (int k = 0; k < count; ++k) {
    const std::string key = WriterKey('p', writer, k);
    if (files.WriteKey(args[0], u"s", std::u16string(key.begin(), key.end()), u"v") !=
        WriteStatus::Ok)
      return 1;
  }
  return 0;
}

// The i-th key and the value that AddLongKeys writes: long enough that a write takes a while.
std::u16string LongKey(int i) {
  return u"key" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
         std::u16string(static_cast<size_t>(i / 26 + 1), u'x');
}
std::u16string LongValue() { return std::u16string(300, u'v'); }

// AddLongKeys <path> <count>: writes LongKey(0..count-1) into section "s", one write each.
ZOL_CHILD_MODE(AddLongKeys) {
  if (args.size() != 2) return 125;
  const int count = std::stoi(args[1]);
  SystemEnv env(Flushing::Off);
  IniFiles files(env);
  for (int i = 0; i < count; ++i) files.WriteKey(args[0], u"s", LongKey(i), LongValue());
  return 0;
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
  const platform::FileStamp before = StampOf(path_);
  std::this_thread::sleep_for(10ms);
  EXPECT_EQ(files_.WriteKey(path_, u"S", u"K", u"v"), WriteStatus::Ok);
  EXPECT_EQ(files_.DeleteSection(path_, u"other"), WriteStatus::Ok);
  const platform::FileStamp after = StampOf(path_);
  EXPECT_EQ(after.inode, before.inode);
  EXPECT_EQ(after.changedNanoseconds, before.changedNanoseconds);
}

// A name the file would not give back as written is refused, and the file stays as it was.
TEST_F(IniFilesTest, RefusedNamesLeaveTheFileAsItWas) {
  const std::string before = "[s]\nk=1\n";
  WriteBytes(path_, before);
  const uint64_t inode = StampOf(path_).inode;
  struct Case {
    std::u16string section, key;
  } cases[] = {{u"s", u";k"},  {u"s", u" ;k"}, {u"s\t", u"k"},
               {u"\ts", u"k"}, {u"s", u"k\t"}, {u"s", u"\vk"}};
  for (const Case& c : cases) {
    EXPECT_EQ(files_.WriteKey(path_, c.section, c.key, u"2"), WriteStatus::Refused);
  }
  EXPECT_EQ(files_.RenameSection(path_, u"s", u"t\t"), WriteStatus::Refused);
  EXPECT_EQ(ReadBytes(path_), before);
  EXPECT_EQ(StampOf(path_).inode, inode);
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"f.ini"});
}

// A file larger than the engine takes is refused before anything of it is read, by reads and by
// writes, and said to be too large.
TEST_F(IniFilesTest, FileOverTheSizeLimitIsRefusedUnread) {
  IniFiles small(env_, IniFiles::Options{200ms, 64, 16});
  WriteBytes(path_, "[s]\nk=1\n");
  ASSERT_EQ(small.WriteKey(path_, u"s", u"k", u"2"), WriteStatus::Ok);
  EXPECT_EQ(small.WriteKey(path_, u"s", u"long", u"1234567890"),
            WriteStatus::TooLarge);  // the result would be
  WriteBytes(path_, "[s]\nk=1\n; seventeen\n");
  EXPECT_EQ(small.Load(path_).status, ReadStatus::TooLarge);
  EXPECT_EQ(env_.LastReadLimit(), 16u);
  EXPECT_EQ(small.WriteKey(path_, u"s", u"k", u"2"), WriteStatus::TooLarge);
  EXPECT_EQ(ReadBytes(path_), "[s]\nk=1\n; seventeen\n");
  EXPECT_EQ(std::string(Describe(WriteStatus::TooLarge)), "the file is too large");

  // A file beyond what any document holds is refused by its size alone, without reserving memory
  // for it (the file is sparse: it costs no disk).
  std::filesystem::resize_file(path_, IniFiles::kMaxFileBytes + 1);
  EXPECT_EQ(files_.Load(path_).status, ReadStatus::TooLarge);
  EXPECT_EQ(files_.WriteKey(path_, u"s", u"k", u"2"), WriteStatus::TooLarge);
}

class FailingServiceTest : public IniFilesTest, public ::testing::WithParamInterface<Call> {};

TEST_P(FailingServiceTest, FailedWriteLeavesTheOldFileAsItWas) {
  WriteBytes(path_, "[s]\nk=1\n");
  const uint64_t inode = StampOf(path_).inode;
  env_.FailEvery(GetParam());
  EXPECT_EQ(files_.WriteKey(path_, u"s", u"k", u"2"), WriteStatus::IoError);
  EXPECT_EQ(ReadBytes(path_), "[s]\nk=1\n");
  EXPECT_EQ(StampOf(path_).inode, inode);
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"f.ini"});
  EXPECT_EQ(ValueIn(files_, path_, u"s", u"k"), u"1");
}
INSTANTIATE_TEST_SUITE_P(Services, FailingServiceTest,
                         ::testing::Values(Call::CreateBeside, Call::Write, Call::Flush,
                                           Call::Rename),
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
    case Fault::NoSpace:
      return WriteStatus::NoSpace;
    case Fault::TooLarge:
      return WriteStatus::TooLarge;
    case Fault::AccessDenied:
      return call == Call::Lock ? WriteStatus::ReadOnly : WriteStatus::AccessDenied;
    case Fault::IoError:
    case Fault::ShortRead:
      break;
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
  const size_t rename =
      static_cast<size_t>(std::find(calls.begin(), calls.end(), Call::Rename) - calls.begin());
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
        EXPECT_EQ(status,
                  calls[i] == Call::FlushFolder ? StatusFor(calls[i], fault) : WriteStatus::Ok);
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
      SCOPED_TRACE(::testing::Message()
                   << operation << (round ? ", every read short" : ", one read short"));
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
        EXPECT_EQ(files.WriteKey(path_, u"s", u"k", u"2"),
                  round == 0 ? WriteStatus::Ok : WriteStatus::IoError);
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
  EXPECT_EQ(ReadBytes(path_), test::Utf16(u"[s]\r\nk=v\r\n"));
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

TEST_F(IniFilesTest, CacheSeesChangesOfOtherProcessesAtOnce) {
  WriteBytes(path_, "[s]\nk=1\n");
  ASSERT_EQ(ValueIn(files_, path_, u"s", u"k"), u"1");
  // Same size, written in place right away: only the time of the change may tell.
  WriteBytes(path_, "[s]\nk=2\n");
  EXPECT_EQ(ValueIn(files_, path_, u"s", u"k"), u"2");
  ASSERT_EQ(test::ChildProcess("WriteKey", {path_, "s", "k", "3"}).Wait(), 0);
  EXPECT_EQ(ValueIn(files_, path_, u"s", u"k"), u"3");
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
        if (files.WriteKey(path_, u"s", std::u16string(key.begin(), key.end()), u"v") !=
            WriteStatus::Ok)
          ++failures;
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
  std::vector<test::ChildProcess> children;
  for (int p = 0; p < kProcesses; ++p) {
    children.emplace_back(
        "AddKeys", std::vector<std::string>{path_, std::to_string(p), std::to_string(kKeys)});
  }
  for (test::ChildProcess& child : children) EXPECT_EQ(child.Wait(), 0);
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
    states.push_back(IniDocument(states.back()).WithKey(u"s", LongKey(i), LongValue()).bytes);
  }
  // Killed at a random moment from its start to well into its writes: the window is the time a
  // child takes to start (a fork on Linux, a whole new process on Windows) and a sixteenth of the
  // time its writes take, both measured first.
  const auto timeOf = [&](int writes) {
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(test::ChildProcess("AddLongKeys", {path_, std::to_string(writes)}).Wait(), 0);
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 started);
  };
  WriteBytes(path_, base);
  const std::chrono::microseconds start = timeOf(0), whole = timeOf(kWrites);
  ASSERT_EQ(ReadBytes(path_), states.back());
  const std::chrono::microseconds window = start + (whole - start) / 16;
  std::mt19937 random(12345);
  int midway = 0;
  for (int round = 0; round < kRounds; ++round) {
    WriteBytes(path_, base);
    test::ChildProcess writer("AddLongKeys", {path_, std::to_string(kWrites)});
    std::this_thread::sleep_for(std::chrono::microseconds(random() % (window.count() + 1)));
    writer.Kill();
    writer.Wait();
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
