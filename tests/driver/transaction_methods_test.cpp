// The methods TransactionBegin, TransactionCommit and TransactionDiscard through the real exports:
// what one driver object writes between them reaches the configuration files at the commit, and
// another driver object on the same files reads it only then.
#include <gtest/gtest.h>
#include <zol/status.h>
#include <zolhost/app_model.h>
#include <zolhost/driver_library.h>
#include <zolhost/strings.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "file_bytes.h"
#include "driver_session.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using zoltest::DriverSession;
using zoltest::Handle;

// Loaded once for the process, as a host keeps its drivers (the driver opens its collator once per
// load).
zolhost::DriverLibrary& Library() {
  static zolhost::DriverLibrary* const library = new zolhost::DriverLibrary(ZOL_DRIVER_PATH);
  return *library;
}

using zol::test::ReadBytes;
using zol::test::WriteBytes;

constexpr std::string_view kTypes = "[Alpha]\ntype=Alpha\nPlugIn=/opt/alpha.dll\nDescription=old\n";

class DriverTransactionTest : public testing::Test {
 protected:
  void SetUp() override {
    int32_t status = DataCache::Ok;
    Library().DriverInit(host_.get(), 0, &status);
    ASSERT_EQ(status, DataCache::Ok);
    WriteBytes(types(), kTypes);
    WriteBytes(stores(), "");
  }
  void TearDown() override {
    sessions_.clear();
    int32_t status = DataCache::Ok;
    Library().DriverInit(host_.get(), 1, &status);
  }

  fs::path types() const { return folder_ / "types.ini"; }
  fs::path stores() const { return folder_ / "stores.ini"; }

  // A driver object on the test's files, initialised and bound; the fixture deletes it.
  DriverSession& Session() {
    const std::u16string parameters = zoltest::Tagged(u"store_types", types().u16string()) +
                                      zoltest::Tagged(u"stores", stores().u16string());
    sessions_.push_back(std::make_unique<DriverSession>(zolhost::ExportsOf(Library()), parameters));
    EXPECT_TRUE(sessions_.back()->ready()) << sessions_.back()->status();
    return *sessions_.back();
  }

  // Calls the method; answers its status, the response in `response`.
  static int32_t Call(DriverSession& session, std::u16string_view method,
                      std::u16string* response = nullptr) {
    const std::u16string name(method);
    std::u16string answer;
    const int32_t status =
        session.Parameter(u"<method><" + name + u"></" + name + u"></method>", answer);
    if (response != nullptr) *response = answer;
    return status;
  }

  // The store type Alpha of `session`; released at the end of the test.
  static Handle* Alpha(DriverSession& session) {
    std::vector<Handle*> types;
    EXPECT_EQ(session.List(zolhost::kStoreType, 0, 100, types), DataCache::Ok);
    Handle* alpha = nullptr;
    for (Handle* type : types) {
      std::u16string name;
      if (alpha == nullptr && session.GetText(type, u"name", name) == DataCache::Ok &&
          name == u"Alpha") {
        alpha = type;
      } else {
        type->Release();
      }
    }
    EXPECT_NE(alpha, nullptr);
    return alpha;
  }

  // The description of Alpha as `session` reads it now.
  static std::u16string Description(DriverSession& session) {
    Handle* alpha = Alpha(session);
    if (alpha == nullptr) return u"<none>";
    std::u16string text;
    EXPECT_EQ(session.GetText(alpha, u"description", text), DataCache::Ok);
    alpha->Release();
    return text;
  }

  static int32_t SetDescription(DriverSession& session, std::u16string_view text) {
    Handle* alpha = Alpha(session);
    if (alpha == nullptr) return -1;
    const int32_t status = session.SetText(alpha, u"description", text);
    alpha->Release();
    return status;
  }

  zolhost::ModuleHandle host_ = zolhost::ModuleHandle::SubstituteHost();
  const zol::test::ScratchFolder scratch_{"transaction"};
  const fs::path& folder_ = scratch_.path();
  std::vector<std::unique_ptr<DriverSession>> sessions_;
};

TEST_F(DriverTransactionTest, CommitPublishesWhatAnotherDriverObjectThenReads) {
  DriverSession& writer = Session();
  DriverSession& reader = Session();
  ASSERT_EQ(Description(reader), u"old");
  ASSERT_EQ(Call(writer, u"TransactionBegin"), DataCache::Ok);
  ASSERT_EQ(SetDescription(writer, u"new"), DataCache::Ok);
  EXPECT_EQ(Description(writer), u"new");
  EXPECT_EQ(Description(reader), u"old");
  EXPECT_EQ(ReadBytes(types()), kTypes);
  std::u16string response;
  ASSERT_EQ(Call(writer, u"TransactionCommit", &response), DataCache::Ok);
  EXPECT_EQ(response, u"<method><TransactionCommitresponse></TransactionCommitresponse></method>");
  EXPECT_EQ(ReadBytes(types()), "[Alpha]\ntype=Alpha\nPlugIn=/opt/alpha.dll\nDescription=new\n");
  EXPECT_EQ(Description(reader), u"new");
  EXPECT_EQ(Description(writer), u"new");
  // Ended: the writes go to the file at once again.
  ASSERT_EQ(SetDescription(writer, u"later"), DataCache::Ok);
  EXPECT_EQ(Description(reader), u"later");
}

TEST_F(DriverTransactionTest, DiscardLeavesTheFilesAndTheModelAsBefore) {
  DriverSession& writer = Session();
  ASSERT_EQ(Call(writer, u"TransactionBegin"), DataCache::Ok);
  ASSERT_EQ(SetDescription(writer, u"new"), DataCache::Ok);
  ASSERT_EQ(Description(writer), u"new");
  ASSERT_EQ(Call(writer, u"TransactionDiscard"), DataCache::Ok);
  EXPECT_EQ(ReadBytes(types()), kTypes);
  EXPECT_EQ(ReadBytes(stores()), "");
  EXPECT_EQ(Description(writer), u"old");
  // The locks are given back: another driver object writes at once.
  DriverSession& other = Session();
  ASSERT_EQ(SetDescription(other, u"other"), DataCache::Ok);
  EXPECT_EQ(Description(writer), u"other");
}

// A method that finds no transaction to end, or one open already, is refused with 65 and a
// failure text, and changes nothing.
TEST_F(DriverTransactionTest, MethodsOutOfTurnAreRefused) {
  struct Case {
    const char* what;
    std::vector<std::u16string_view> before;  // methods called first, each answering 0
    std::u16string_view method;
    bool stillOpen;  // the transaction the first Begin opened is still open after the refusal
  };
  const Case cases[] = {
      {"commit without begin", {}, u"TransactionCommit", false},
      {"discard without begin", {}, u"TransactionDiscard", false},
      {"begin twice", {u"TransactionBegin"}, u"TransactionBegin", true},
      {"commit after commit",
       {u"TransactionBegin", u"TransactionCommit"},
       u"TransactionCommit",
       false},
      {"discard after discard",
       {u"TransactionBegin", u"TransactionDiscard"},
       u"TransactionDiscard",
       false},
  };
  for (const Case& c : cases) {
    DriverSession& session = Session();
    for (const std::u16string_view method : c.before) {
      ASSERT_EQ(Call(session, method), DataCache::Ok) << c.what;
    }
    std::u16string response;
    EXPECT_EQ(Call(session, c.method, &response), DataCache::ErrInvalidState) << c.what;
    const std::u16string open = u"<method><" + std::u16string(c.method) + u"response><failure>";
    EXPECT_EQ(response.substr(0, open.size()), open) << c.what;
    EXPECT_EQ(ReadBytes(types()), kTypes) << c.what;
    EXPECT_EQ(Call(session, u"TransactionDiscard"),
              c.stillOpen ? DataCache::Ok : DataCache::ErrInvalidState)
        << c.what;
  }
}

TEST_F(DriverTransactionTest, BeginBeforeInitializeIsRefused) {
  const zolhost::Exports exports = zolhost::ExportsOf(Library());
  zol::Driver* driver = nullptr;
  int32_t status = DataCache::Ok;
  exports.CreateDriverObject(&driver, &status);
  ASSERT_EQ(status, DataCache::Ok);
  zolhost::OwnedString request(u"<method><TransactionBegin></TransactionBegin></method>");
  EXPECT_EQ(exports.GetParameter(driver, request.get(), &status), 1);
  EXPECT_EQ(status, DataCache::ErrInvalidState);
  const std::u16string_view open = u"<method><TransactionBeginresponse><failure>";
  EXPECT_EQ(std::u16string(request.view()).substr(0, open.size()), open);
  exports.DeleteDriverObject(driver);
}

// A commit that cannot publish a file fails with 65, names the file, and leaves the files and the
// model as they were.
TEST_F(DriverTransactionTest, FailedCommitNamesTheFileAndTakesTheWritesBack) {
#ifdef _WIN32
  GTEST_SKIP() << "a folder whose lock files are held open cannot be moved on Windows";
#else
  DriverSession& writer = Session();
  ASSERT_EQ(Call(writer, u"TransactionBegin"), DataCache::Ok);
  ASSERT_EQ(SetDescription(writer, u"new"), DataCache::Ok);
  // The folder goes away under the transaction: the new file cannot be made beside the old one.
  const fs::path moved = folder_.string() + "-moved";
  fs::rename(folder_, moved);
  std::u16string response;
  const int32_t status = Call(writer, u"TransactionCommit", &response);
  fs::rename(moved, folder_);
  EXPECT_EQ(status, DataCache::ErrInvalidState);
  EXPECT_NE(response.find(u"<failure>"), std::u16string::npos) << zolhost::ToUtf8(response);
  EXPECT_NE(response.find(u"<file>" + types().u16string() + u"</file>"), std::u16string::npos)
      << zolhost::ToUtf8(response);
  EXPECT_EQ(ReadBytes(types()), kTypes);
  EXPECT_EQ(Description(writer), u"old");
#endif
}

// A configuration file that cannot be locked is named with its cause: here a folder where the
// stores file should be, which no retry cures.
TEST_F(DriverTransactionTest, BeginNamesTheFileItCannotLock) {
  DriverSession& session = Session();
  fs::remove(stores());
  fs::create_directory(stores());
  std::u16string response;
  EXPECT_EQ(Call(session, u"TransactionBegin", &response), DataCache::ErrInvalidState);
  EXPECT_EQ(
      response,
      u"<method><TransactionBeginresponse><failure>not a regular file: it is a pipe, a device or "
      u"a folder</failure><file>" +
          stores().u16string() + u"</file></TransactionBeginresponse></method>");
  // Nothing is open: the next begin meets the same file again.
  fs::remove(stores());
  EXPECT_EQ(Call(session, u"TransactionBegin"), DataCache::Ok);
  EXPECT_EQ(Call(session, u"TransactionDiscard"), DataCache::Ok);
}

TEST_F(DriverTransactionTest, LastFailureGetNamesTheCauseOfTheLastRequestOnly) {
  DriverSession& session = Session();
  const auto answer = [](std::u16string_view failure) {
    return u"<method><LastFailureGetresponse>" + std::u16string(failure) +
           u"</LastFailureGetresponse></method>";
  };
  std::u16string cause;
  EXPECT_EQ(Call(session, u"LastFailureGet", &cause), DataCache::Ok);
  EXPECT_EQ(cause, answer(u""));
  fs::permissions(types(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // The status stays what it was; the cause comes only to a host that asks.
  EXPECT_EQ(SetDescription(session, u"new"), DataCache::ErrInvalidState);
  EXPECT_EQ(Call(session, u"LastFailureGet", &cause), DataCache::Ok);
  EXPECT_EQ(cause, answer(u"<failure>the file is read-only</failure><file>" + types().u16string() +
                          u"</file>"));
  // Asking again answers the same: a method request leaves it as it is.
  std::u16string again;
  EXPECT_EQ(Call(session, u"LastFailureGet", &again), DataCache::Ok);
  EXPECT_EQ(again, cause);
  // The next request starts without a cause.
  fs::permissions(types(), fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(SetDescription(session, u"new"), DataCache::Ok);
  EXPECT_EQ(Call(session, u"LastFailureGet", &cause), DataCache::Ok);
  EXPECT_EQ(cause, answer(u""));
}

}  // namespace
