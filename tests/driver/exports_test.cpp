// The driver library through its real exports, loaded by the substitute host.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <zolhost/strings.h>

#include "driver_fixture.h"

namespace {

// --- Start-up and shut-down -------------------------------------------------------------------

TEST(DriverInit, ModesOtherThanStartUpAndShutDownAreRefused) {
  zolhost::DriverLibrary lib(ZOL_DRIVER_PATH);
  auto host = zolhost::ModuleHandle::SubstituteHost();
  struct Case {
    int16_t mode;
    int32_t expected;
  };
  // Shut-down first: it succeeds even before any start-up.
  const Case cases[] = {{1, DataCache::Ok},
                        {2, DataCache::ErrInvalidMode},
                        {-1, DataCache::ErrInvalidMode},
                        {INT16_MIN, DataCache::ErrInvalidMode},
                        {INT16_MAX, DataCache::ErrInvalidMode}};
  for (const Case& c : cases) {
    int32_t st = kUntouched;
    lib.DriverInit(host.get(), c.mode, &st);
    EXPECT_EQ(st, c.expected) << "mode " << c.mode;
  }
}

TEST(DriverInit, HostModuleWithoutReleaseEntryPointIsRefused) {
  zolhost::DriverLibrary lib(ZOL_DRIVER_PATH);
  zolhost::ModuleHandle newOnly(ZOL_NEW_ONLY_HOST_PATH);
  int32_t st = kUntouched;
  lib.DriverInit(newOnly.get(), 0, &st);
  EXPECT_EQ(st, DataCache::ErrNoHostAllocator);
}

TEST(DriverInit, MissingHostModuleIsRefused) {
  zolhost::DriverLibrary lib(ZOL_DRIVER_PATH);
  void* noModule = nullptr;
  for (void** module : {static_cast<void**>(nullptr), &noModule}) {
    int32_t st = kUntouched;
    lib.DriverInit(module, 0, &st);
    EXPECT_EQ(st, DataCache::ErrNoHostAllocator);
  }
}

// --- Driver object ----------------------------------------------------------------------------

TEST(DriverObject, CreationWritesSuccessAndDeletionOfNullIsHarmless) {
  zolhost::DriverLibrary lib(ZOL_DRIVER_PATH);
  auto host = zolhost::ModuleHandle::SubstituteHost();
  int32_t st = 0;
  lib.DriverInit(host.get(), 0, &st);
  ASSERT_EQ(st, DataCache::Ok);

  // Several objects may live at once; each creation writes 0 over whatever the caller left.
  zol::Driver* first = nullptr;
  // Both objects are alive before either is deleted, so the two addresses must differ.
  zol::Driver* second = nullptr;
  st = kUntouched;
  lib.CreateDriverObject(&first, &st);
  EXPECT_EQ(st, DataCache::Ok);
  st = kUntouched;
  lib.CreateDriverObject(&second, &st);
  EXPECT_EQ(st, DataCache::Ok);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  lib.DeleteDriverObject(first);
  lib.DeleteDriverObject(second);
  // Deletion has no status to report through; returning normally is the whole check.
  lib.DeleteDriverObject(nullptr);

  st = kUntouched;
  // With nowhere to store the new object, creation has to report the error instead of writing
  // through the null pointer.
  lib.CreateDriverObject(nullptr, &st);
  EXPECT_EQ(st, DataCache::ErrNullPointer);
}

using DriverExports = DriverTest;

// The suite name is an alias of DriverTest, so the fixture's shut-down and its checks for leaked
// or wrongly released host arrays run after each of these tests too. The table also asks for the
// neighbours 3, 4, 5 and 7 and for both ends of the integer range.
TEST_F(DriverExports, SupportedFunctionsAreZeroOneTwoAndSix) {
  const struct {
    int32_t function;
    int32_t supported;
  } cases[] = {{0, 1}, {1, 1}, {2, 1},  {6, 1},         {3, 0},        {4, 0},
               {5, 0}, {7, 0}, {-1, 0}, {INT32_MIN, 0}, {INT32_MAX, 0}};
  for (const auto& c : cases) {
    // Neither 0 nor 1, so an answer that was not written shows up as a mismatch.
    int32_t supported = -7;
    int32_t st = kUntouched;
    lib.DetermineSupportedFunctions(driver, &c.function, &supported, &st);
    EXPECT_EQ(supported, c.supported) << "function " << c.function;
    EXPECT_EQ(st, DataCache::Ok) << "function " << c.function;
  }
}

TEST_F(DriverExports, NoFilterOperationIsSupported) {
  // 0, 1, 2 and 6 are the identifiers the function query accepts; using them here would reveal the
  // two queries being mixed up.
  for (int32_t operation : {0, 1, 2, 6, -1, INT32_MAX}) {
    int32_t supported = -7;
    int32_t st = kUntouched;
    lib.DetermineSupportedFilterOp(driver, &operation, &supported, &st);
    EXPECT_EQ(supported, 0) << "operation " << operation;
    EXPECT_EQ(st, DataCache::Ok) << "operation " << operation;
  }
}

TEST_F(DriverExports, CapabilityQueriesWithoutIdentifierOrAnswerReportNullPointer) {
  const int32_t identifier = 0;
  int32_t supported = -7;
  using Query = void (*)(zol::Driver*, const int32_t*, int32_t*, int32_t*);
  // The two exports have the same signature, so one loop puts both through the same pair of
  // incomplete calls.
  for (Query query : {lib.DetermineSupportedFunctions, lib.DetermineSupportedFilterOp}) {
    int32_t st = kUntouched;
    query(driver, nullptr, &supported, &st);
    EXPECT_EQ(st, DataCache::ErrNullPointer);
    // Reset so that the second call has to write the code itself.
    st = kUntouched;
    query(driver, &identifier, nullptr, &st);
    EXPECT_EQ(st, DataCache::ErrNullPointer);
  }
  // Checked once after the loop: the calls that had an answer to write to, but no identifier, must
  // have left it alone.
  EXPECT_EQ(supported, -7);
}

TEST_F(DriverExports, SetDefaultsWritesSuccessOverAnyStatus) {
  // The preset is not a success code, so reading Ok afterwards proves a write. SetParameter
  // differs: it leaves the status alone when it succeeds.
  int32_t st = kUntouched;
  lib.SetDefaults(driver, nullptr, nullptr, &st);
  EXPECT_EQ(st, DataCache::Ok);
}

TEST_F(DriverExports, LoggingIsNotImplementedAndDescriptionsAreNotAvailable) {
  // The outputs are never written: their bytes must survive the calls.
  char description[16], other[16], path[16];
  // Each buffer gets a letter of its own and is compared over its full 16 bytes at the end, so a
  // write of even a single terminator would be noticed.
  std::memset(description, 'd', sizeof description);
  std::memset(other, 'o', sizeof other);
  std::memset(path, 'p', sizeof path);
  const struct {
    const char* name;
    // Wrapping each export in a function that takes only the status lets exports with different
    // parameters share one loop. The lambdas capture by reference, so they work on the buffers
    // above and on the fixture's driver.
    std::function<void(int32_t*)> call;
    int32_t expected;
  } cases[] = {
      {"SwitchLoggingOff", [&](int32_t* st) { lib.SwitchLoggingOff(driver, other, st); },
       DataCache::ErrNotImplemented},
      {"SetLoggingParameters", [&](int32_t* st) { lib.SetLoggingParameters(driver, other, st); },
       DataCache::ErrNotImplemented},
      {"GetPluginDescription",
       [&](int32_t* st) { lib.GetPluginDescription(driver, description, other, st); },
       DataCache::ErrNotAvailable},
      {"GetPluginFullFilePath", [&](int32_t* st) { lib.GetPluginFullFilePath(driver, path, st); },
       DataCache::ErrNotAvailable},
  };
  for (const auto& c : cases) {
    // Starts as success here, the opposite of the other tests, because an error has to be written
    // over it.
    int32_t st = 0;
    c.call(&st);
    EXPECT_EQ(st, c.expected) << c.name;
  }
  // The length is passed explicitly, since the filled arrays have no terminator.
  EXPECT_EQ(std::string(description, sizeof description), std::string(sizeof description, 'd'));
  EXPECT_EQ(std::string(other, sizeof other), std::string(sizeof other, 'o'));
  EXPECT_EQ(std::string(path, sizeof path), std::string(sizeof path, 'p'));
}

TEST_F(DriverExports, SucceedingOperationLeavesTheCallersStatus) {
  zolhost::OwnedString parameters(u"<sourcesIni>a.ini</sourcesIni>");
  // A caller must preset the status before such a call: on success it keeps whatever was there,
  // and a stale error would look like a new one.
  int32_t st = kUntouched;
  lib.SetParameter(driver, parameters.get(), &st);
  EXPECT_EQ(st, kUntouched);
  // Refresh has no status at all; it must simply return.
  lib.Refresh(driver);
}

TEST_F(DriverExports, SetParameterWithoutTextReportsNullPointer) {
  int32_t st = kUntouched;
  lib.SetParameter(driver, nullptr, &st);
  EXPECT_EQ(st, DataCache::ErrNullPointer);
}

// Every export that takes a driver object, called with none: each reports 65 (no object to work
// on) instead of crashing, and nothing escapes as an exception.
TEST(DriverExportsWithoutObject, ReportInvalidStateAndNeverThrow) {
  zolhost::DriverLibrary lib(ZOL_DRIVER_PATH);
  auto host = zolhost::ModuleHandle::SubstituteHost();
  int32_t st = 0;
  lib.DriverInit(host.get(), 0, &st);
  ASSERT_EQ(st, DataCache::Ok);

  zol::Driver* none = nullptr;
  // SetParameter and the capability queries report a different code for null arguments, so they
  // get real ones here. That leaves the missing object as the reason for the code expected below.
  zolhost::OwnedString text(u"x");
  int32_t number = 0;
  zol::ValueSeq seq{};
  zol::AttrValues request{};
  zol::AttrValues* requests[] = {&request};
  DataCache::IPluginInstanceDa* handle = nullptr;
  const struct {
    const char* name;
    // GetParameter also returns a result, so its lambda checks that for 0 itself; the loop sees
    // only the status.
    std::function<void(int32_t*)> call;
  } cases[] = {
      {"Initialize", [&](int32_t* s) { lib.Initialize(none, s); }},
      {"SetParameter", [&](int32_t* s) { lib.SetParameter(none, text.get(), s); }},
      {"GetParameter", [&](int32_t* s) { EXPECT_EQ(lib.GetParameter(none, text.get(), s), 0); }},
      {"LoadModel", [&](int32_t* s) { lib.LoadModel(none, nullptr, nullptr, 1, s); }},
      {"SaveModel", [&](int32_t* s) { lib.SaveModel(none, nullptr, nullptr, 1, s); }},
      {"DetermineSupportedFilterOp",
       [&](int32_t* s) { lib.DetermineSupportedFilterOp(none, &number, &number, s); }},
      {"DetermineSupportedFunctions",
       [&](int32_t* s) { lib.DetermineSupportedFunctions(none, &number, &number, s); }},
      {"SetDefaults", [&](int32_t* s) { lib.SetDefaults(none, nullptr, nullptr, s); }},
      {"CountInstances",
       [&](int32_t* s) { lib.CountInstances(none, nullptr, nullptr, &number, s); }},
      {"GetInstance",
       [&](int32_t* s) { lib.GetInstance(none, nullptr, nullptr, 1, 1, &number, &seq, s); }},
      {"CreateInstance",
       [&](int32_t* s) { lib.CreateInstance(none, &handle, nullptr, nullptr, nullptr, s); }},
      {"MakeExtern", [&](int32_t* s) { lib.MakeExtern(none, nullptr, nullptr, s); }},
      {"MakeIntern", [&](int32_t* s) { lib.MakeIntern(none, nullptr, 1, requests, s); }},
      {"DeleteInstance", [&](int32_t* s) { lib.DeleteInstance(none, nullptr, s); }},
      {"IsInstanceIdValid", [&](int32_t* s) { lib.IsInstanceIdValid(none, nullptr, s); }},
      {"GetValues", [&](int32_t* s) { lib.GetValues(none, nullptr, &request, s); }},
      {"SetValues", [&](int32_t* s) { lib.SetValues(none, nullptr, &request, s); }},
      {"CountValues", [&](int32_t* s) { lib.CountValues(none, nullptr, nullptr, &number, s); }},
      {"SetChannelLength", [&](int32_t* s) { lib.SetChannelLength(none, nullptr, nullptr, 1, s); }},
      {"InsertInChannel",
       [&](int32_t* s) { lib.InsertInChannel(none, nullptr, nullptr, 1, 1, s); }},
      {"DeleteInChannel",
       [&](int32_t* s) { lib.DeleteInChannel(none, nullptr, nullptr, 1, 1, s); }},
      {"GetPersistentInstanceKey",
       [&](int32_t* s) { lib.GetPersistentInstanceKey(none, nullptr, text.get(), s); }},
      {"GetInstanceByPersistentInstanceKey",
       [&](int32_t* s) { lib.GetInstanceByPersistentInstanceKey(none, text.get(), &handle, s); }},
      {"SwitchLoggingOff", [&](int32_t* s) { lib.SwitchLoggingOff(none, nullptr, s); }},
      {"SetLoggingParameters", [&](int32_t* s) { lib.SetLoggingParameters(none, nullptr, s); }},
      {"GetPluginDescription",
       [&](int32_t* s) { lib.GetPluginDescription(none, nullptr, nullptr, s); }},
      {"GetPluginFullFilePath", [&](int32_t* s) { lib.GetPluginFullFilePath(none, nullptr, s); }},
  };
  for (const auto& c : cases) {
    // A new preset for each export, so that a code left by the one before cannot hide a missing
    // write.
    int32_t status = kUntouched;
    EXPECT_NO_THROW(c.call(&status)) << c.name;
    EXPECT_EQ(status, DataCache::ErrInvalidState) << c.name;
  }
  // Refresh has no status, so the absence of an exception is what can be checked.
  EXPECT_NO_THROW(lib.Refresh(none));
  // CreateInstance and GetInstanceByPersistentInstanceKey were both given this variable, so one
  // check covers the two.
  EXPECT_EQ(handle, nullptr);
  // The calls must fail before they obtain an array from the host, as nobody would release it.
  EXPECT_EQ(zolhost::LiveAllocations(), 0u);
}

// --- Status codes across libraries -------------------------------------------------------------

TEST(StatusAcrossLibraries, HostCatchesACodeThrownInsideAHiddenLibrary) {
  zolhost::ModuleHandle module(ZOL_THROWING_MODULE_PATH);
  using Thrower = void (*)(int32_t);
  // The symbol look-up yields an untyped address, so the cast must match the real signature of the
  // function; the compiler cannot check it.
  auto throwStatus = reinterpret_cast<Thrower>(module.symbol("ZolTestThrowStatus"));
  ASSERT_NE(throwStatus, nullptr);
  // A typed handler matches through the type information of the thrown object. If the copies in
  // the two libraries did not count as one type, the first handler would be passed over and the
  // catch-all would run. A host that catches status codes depends on this match.
  try {
    throwStatus(DataCache::ErrNoHostPointer);
    // Reached only if the call returns, which would otherwise let the test pass without having
    // tested a catch.
    ADD_FAILURE() << "nothing was thrown";
  } catch (DataCache::cErrCodeDa code) {
    EXPECT_EQ(code, DataCache::ErrNoHostPointer);
  } catch (...) {
    ADD_FAILURE() << "the code arrived as a foreign exception";
  }
}

}  // namespace
