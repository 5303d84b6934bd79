// The journal of a transaction that replaces two files: a writer killed at any moment leaves both
// files in one state for the next transaction, and a journal that no writer of these files can
// have made is never applied.

#include "ini/commit_journal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "child_process.h"
#include "ini/transaction.h"
#include "ini_files_fixture.h"
#include "ini_test_util.h"
#include "platform/system_env.h"

namespace zol::ini {
namespace {

using platform::Flushing;
using platform::SystemEnv;
using test::ReadBytes;
using test::WriteBytes;
using testing::IniFilesTest;

// The padding of state `n`: states of one parity have one length, so that every commit changes
// both files' sizes as well as their words.
std::u16string PaddingOf(int n) { return std::u16string(n % 2 == 0 ? 20000 : 40000, u'x'); }

std::u16string Number(int n) {
  const std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

// AlternateCommits <first> <second> <count>: commits states 1..count into both files, one
// transaction each (state n: [s] state=n and its padding); exits with 1 at the first failure.
ZOL_CHILD_MODE(AlternateCommits) {
  if (args.size() != 3) return 125;
  const int count = std::stoi(args[2]);
  SystemEnv env(Flushing::Off);
  IniFiles files(env);
  for (int n = 1; n <= count; ++n) {
    Transaction transaction(files);
    const Transaction::Scope active(&transaction);
    if (transaction.Include({args[0], args[1]}) != WriteStatus::Ok) return 1;
    const std::u16string number = Number(n), padding = PaddingOf(n);
    const std::pair<std::u16string_view, std::u16string_view> keys[] = {{u"state", number},
                                                                        {u"padding", padding}};
    for (const std::string& path : {args[0], args[1]}) {
      if (files.WriteKeys(path, u"s", keys) != WriteStatus::Ok) return 1;
    }
    if (transaction.Commit() != WriteStatus::Ok) return 1;
  }
  return 0;
}

class CommitJournalTest : public IniFilesTest {
 protected:
  std::string first_ = folder_.File("a.ini");  // the first in the order transactions lock them
  std::string second_ = folder_.File("b.ini");

  // `path` with its links resolved, as a journal names it.
  std::string Target(const std::string& path) {
    std::string target;
    EXPECT_EQ(real_.ResolveLinks(path, target), platform::FsStatus::Ok) << path;
    return target;
  }
  std::string Journal() { return JournalPathOf(Target(first_)); }
  bool HasJournal() {
    platform::FileStamp stamp;
    return real_.Stat(Journal(), stamp) == platform::FsStatus::Ok;
  }
};

TEST_F(CommitJournalTest, AWriterKilledAtAnyMomentLeavesBothFilesInOneState) {
  constexpr int kKills = 40, kCommits = 50;
  const auto timeOf = [&](int commits) {
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(
        test::ChildProcess("AlternateCommits", {first_, second_, std::to_string(commits)}).Wait(),
        0);
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 started);
  };
  // The kills fall between the child's start, measured first, and the end of its commits.
  const std::chrono::microseconds start = timeOf(0), whole = timeOf(kCommits);
  std::mt19937 random(std::random_device{}());
  int midway = 0;  // kills that left a journal for the next transaction
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    test::ChildProcess writer("AlternateCommits", {first_, second_, std::to_string(kCommits)});
    std::this_thread::sleep_for(
        start + std::chrono::microseconds(random() % ((whole - start).count() + 1)));
    writer.Kill();
    writer.Wait();
    if (HasJournal()) ++midway;

    // A fresh engine, as the next program has: its transaction locks the first file before it
    // reads the second, and finds both in one state.
    IniFiles next(real_);
    Transaction reading(next);
    const Transaction::Scope active(&reading);
    reading.Order({first_, second_});
    const Snapshot second = next.Load(second_), first = next.Load(first_);
    ASSERT_EQ(first.status, ReadStatus::Ok);
    ASSERT_EQ(second.status, ReadStatus::Ok);
    const std::optional<std::u16string> state = first.view->Value(u"s", u"state");
    ASSERT_TRUE(state);
    EXPECT_EQ(second.view->Value(u"s", u"state"), state);
    const int n = std::stoi(std::string(state->begin(), state->end()));
    EXPECT_EQ(first.view->Value(u"s", u"padding"), PaddingOf(n));
    EXPECT_EQ(second.view->Value(u"s", u"padding"), PaddingOf(n));
    reading.Discard();
    // The files themselves agree from then on, and the journal is gone.
    EXPECT_FALSE(HasJournal());
    EXPECT_EQ(ReadBytes(first_), ReadBytes(second_));
    if (HasFailure()) return;
  }
  EXPECT_GT(midway, 0) << "no writer was killed between writing its journal and removing it";
}

TEST_F(CommitJournalTest, OnlyAWholeJournalDecodes) {
  const std::vector<JournalEntry> entries = {
      {"/c/a.ini", "[s]\nk=1\n"}, {"/c/b.ini", ""}, {"/c/x", "end\n9\n"}};
  const std::string whole = EncodeJournal(entries);
  const std::optional<std::vector<JournalEntry>> decoded = DecodeJournal(whole);
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ((*decoded)[i].target, entries[i].target);
    EXPECT_EQ((*decoded)[i].bytes, entries[i].bytes);
  }
  // Cut anywhere short of its end, a journal is not one.
  for (size_t length = 0; length < whole.size(); ++length) {
    EXPECT_FALSE(DecodeJournal(whole.substr(0, length))) << length;
  }
  const std::string magic = "zolini journal 1\n";
  const struct {
    const char* what;
    std::string bytes;
  } malformed[] = {
      {"empty", ""},
      {"no entries", magic + "end\n"},
      {"another magic", "zolini journal 2\n8\n/c/a.ini\n0\n\nend\n"},
      {"no magic", "8\n/c/a.ini\n0\n\nend\n"},
      {"a length beyond the end", magic + "8\n/c/a.ini\n99\nab\nend\n"},
      {"a length short of the field", magic + "8\n/c/a.ini\n1\nab\nend\n"},
      {"a length that is no number", magic + "8\n/c/a.ini\nx\n\nend\n"},
      {"a negative length", magic + "8\n/c/a.ini\n-1\n\nend\n"},
      {"an empty length", magic + "\n/c/a.ini\n0\n\nend\n"},
      {"a length beyond every size", magic + "8\n/c/a.ini\n99999999999999999999999\n\nend\n"},
      {"an empty target", magic + "0\n\n0\n\nend\n"},
      {"a target without content", magic + "8\n/c/a.ini\nend\n"},
      {"bytes after the end", magic + "8\n/c/a.ini\n0\n\nend\nmore"},
      {"no end", magic + "8\n/c/a.ini\n0\n\n"},
  };
  for (const auto& c : malformed) EXPECT_FALSE(DecodeJournal(c.bytes)) << c.what;
}

// A journal beside the first file is applied by the next transaction that locks it only when it
// is whole and names none but that transaction's files.
TEST_F(CommitJournalTest, AJournalNamingOtherFilesOrMalformedIsNotApplied) {
  const std::string other = folder_.File("other.ini");
  const std::string before = "[s]\nstate=old\n", after = "[s]\nstate=new\n";
  const struct {
    const char* what;
    std::vector<std::string> files;  // the journal names them with the new state
    bool applied;
  } cases[] = {
      {"both files", {first_, second_}, true},
      {"the first file alone", {first_}, true},
      {"another file too", {first_, other}, false},
      {"another file alone", {other}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& path : {first_, second_, other}) WriteBytes(path, before);
    std::vector<JournalEntry> entries;
    for (const std::string& path : c.files) entries.push_back({Target(path), after});
    WriteBytes(Journal(), EncodeJournal(entries));

    IniFiles next(real_);
    Transaction transaction(next);
    ASSERT_EQ(transaction.Include({second_, first_}), WriteStatus::Ok);
    transaction.Discard();
    for (const std::string& path : {first_, second_, other}) {
      const bool named = std::find(c.files.begin(), c.files.end(), path) != c.files.end();
      EXPECT_EQ(ReadBytes(path), c.applied && named ? after : before) << path;
    }
    EXPECT_EQ(HasJournal(), !c.applied);
  }
  // A journal that is not whole leaves the files alone too.
  for (const std::string& path : {first_, second_}) WriteBytes(path, before);
  const std::string whole = EncodeJournal({{Target(first_), after}, {Target(second_), after}});
  WriteBytes(Journal(), whole.substr(0, whole.size() - 1));
  IniFiles next(real_);
  Transaction transaction(next);
  ASSERT_EQ(transaction.Include({first_, second_}), WriteStatus::Ok);
  transaction.Discard();
  EXPECT_EQ(ReadBytes(first_), before);
  EXPECT_EQ(ReadBytes(second_), before);
}

}  // namespace
}  // namespace zol::ini
