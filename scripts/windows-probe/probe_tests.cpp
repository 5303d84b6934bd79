// Xerces-C parses in this program and inside a DLL loaded by name, as a host loads a driver.
#include <string_view>
#include <type_traits>

#include <windows.h>

#include <gtest/gtest.h>

#include "probe_count.h"

namespace {

// CountingHandler appends XMLCh units straight to a std::u16string, so both must be the same type.
static_assert(std::is_same_v<XMLCh, char16_t>, "the sources use XMLCh as char16_t");

// Brackets each test with Initialize and Terminate. Parsers and handlers are locals of the test
// body, so they are gone before TearDown shuts the platform down.
class XmlPlatform : public ::testing::Test {
 protected:
  void SetUp() override { xercesc::XMLPlatformUtils::Initialize(); }
  void TearDown() override { xercesc::XMLPlatformUtils::Terminate(); }
};

TEST_F(XmlPlatform, ParsesEncodingsFromMemory) {
  const struct {
    const char* name;
    std::string_view xml;
    int elements;
    std::u16string_view text;
  } cases[] = {
      {"UTF-8", "<?xml version=\"1.0\"?><r a=\"1\"><c>gr\xc3\xbc\xc3\x9f</c><c/></r>", 3,
       u"gr\u00fc\u00df"},
      // Shift_JIS is not built into Xerces-C: the Windows transcoder serves it.
      {"Shift_JIS", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><r>\x93\xfa\x96\x7b</r>", 1,
       u"\u65e5\u672c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new handler for each case, because the count and the text accumulate and failed is never
    // reset.
    probe::CountingHandler handler;
    probe::Parse(c.xml.data(), c.xml.size(), handler);
    EXPECT_FALSE(handler.failed);
    EXPECT_EQ(handler.elements, c.elements);
    EXPECT_EQ(handler.text, c.text);
  }
}

// The end tag of r arrives while c is still open. The handler records the error in failed instead
// of throwing, so Parse returns normally.
TEST_F(XmlPlatform, ReportsMalformedDocument) {
  const std::string_view xml = "<r><c></r>";
  probe::CountingHandler handler;
  probe::Parse(xml.data(), xml.size(), handler);
  EXPECT_TRUE(handler.failed);
}

// Needs no fixture, since ProbeCountElements initialises and terminates the platform itself.
TEST(ProbeDll, LoadsByNameAndParses) {
  HMODULE module = LoadLibraryW(L"probe_parser.dll");
  ASSERT_NE(module, nullptr) << "error " << GetLastError();
  using Count = int (*)(const char*, unsigned);
  // The compiler cannot check this signature against the export, so Count must be kept in step
  // with ProbeCountElements by hand.
  auto count = reinterpret_cast<Count>(
      reinterpret_cast<void*>(GetProcAddress(module, "ProbeCountElements")));
  ASSERT_NE(count, nullptr);
  const std::string_view good = "<r><c/><c/></r>", bad = "<r>";
  EXPECT_EQ(count(good.data(), static_cast<unsigned>(good.size())), 3);
  EXPECT_EQ(count(bad.data(), static_cast<unsigned>(bad.size())), -1);
  EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
