// Method requests through the real ZOL_102_GetParameter export, loaded as a host loads it.
#include <gtest/gtest.h>

#include <string>

#include <zolhost/driver_library.h>
#include <zolhost/strings.h>

namespace {

constexpr int32_t kUntouched = -5;

// Loaded once and kept for the life of the process, as a host keeps its drivers: the driver opens
// its collator for comparing names once per load.
zolhost::DriverLibrary& Library() {
  // The pointer is never deleted, so no destructor unloads the library at process exit either.
  static zolhost::DriverLibrary* const library = new zolhost::DriverLibrary(ZOL_DRIVER_PATH);
  return *library;
}

class GetParameterExport : public testing::Test {
 protected:
  // Start-up is repeated for each test on the one shared library, while the driver object is new
  // each time. A failed ASSERT here makes gtest skip the test body.
  void SetUp() override {
    int32_t status = kUntouched;
    library.DriverInit(host.get(), 0, &status);
    ASSERT_EQ(status, 0);
    library.CreateDriverObject(&driver, &status);
    ASSERT_EQ(status, 0);
    ASSERT_NE(driver, nullptr);
  }
  // gtest calls this even after a failed SetUp, when driver may still be null. The library is not
  // shut down, because the next test goes on using it.
  void TearDown() override { library.DeleteDriverObject(driver); }

  zolhost::DriverLibrary& library = Library();
  zolhost::ModuleHandle host = zolhost::ModuleHandle::SubstituteHost();
  zol::Driver* driver = nullptr;
};

struct RequestCase {
  const char* label;
  std::u16string request;
  // The export answers with the integer 1 for a handled request and 0 otherwise, separately from
  // the status.
  int32_t result;
  std::u16string after;
  int32_t status;
};

const RequestCase kRequestCases[] = {
    {"complete response", u"<method><NiceDescriptionGet></NiceDescriptionGet></method>", 1,
     u"<method><NiceDescriptionGetresponse><nicename>Nice "
     u"description</nicename><nicenamelong>Enter a long nice "
     u"desription here</nicenamelong></NiceDescriptionGetresponse></method>",
     0},
    {"lower-case spelling answered with that spelling",
     u"<method><nicedescriptionget>x</nicedescriptionget></method>", 1,
     u"<method><nicedescriptiongetresponse><nicename>Nice "
     u"description</nicename><nicenamelong>Enter a long nice "
     u"desription here</nicenamelong></nicedescriptiongetresponse></method>",
     0},
    {"unknown method", u"<method><Unknown>abc</Unknown></method>", 0, u"abc", kUntouched},
    {"method text without element", u"<method>abc</method>", 0, u"", kUntouched},
    {"no method element", u"<other>x</other>", 0, u"<other>x</other>", kUntouched},
    {"hostile request", u"<method>" + std::u16string(1 << 20, u'<') + u"</method>", 0, u"",
     kUntouched},
};

TEST_F(GetParameterExport, AnswersMethodRequests) {
  for (const RequestCase& c : kRequestCases) {
    // Built anew for each row, because the export writes its answer over the request.
    zolhost::OwnedString request(c.request);
    int32_t status = kUntouched;
    EXPECT_EQ(library.GetParameter(driver, request.get(), &status), c.result) << c.label;
    EXPECT_EQ(std::u16string(request.view()), c.after) << c.label;
    EXPECT_EQ(status, c.status) << c.label;
  }
}

TEST_F(GetParameterExport, AnswersWithoutAStatusToWrite) {
  zolhost::OwnedString request(u"<method><NiceDescriptionGet></NiceDescriptionGet></method>");
  EXPECT_EQ(library.GetParameter(driver, request.get(), nullptr), 1);
}

TEST_F(GetParameterExport, NullRequestIsRefused) {
  int32_t status = kUntouched;
  EXPECT_EQ(library.GetParameter(driver, nullptr, &status), 0);
  // Unlike an unknown method, which also returns 0 but leaves the status alone, a missing request
  // is reported through the status.
  EXPECT_EQ(status, 26);
}

}  // namespace
