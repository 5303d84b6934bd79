/*
 * Loads small parameterization texts into the helper and checks what it then answers: the program
 * file name, whether that name counts as VBCrypt, and the last export time as text. A load builds
 * on the state left by the one before, so the tests that load one helper several times depend on
 * the order of their loads. The last test needs no document and formats std::tm values with
 * DatePattern directly.
 */
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "documents.h"
#include "easyplugin/date_pattern.h"
#include "easyplugin/easy_plugin_helper.h"

namespace EasyPluginTest {
namespace {

using EasyPlugin::EasyPluginHepler;
using orv::plinth::StringBase;

// Counts how often a document was read (each test document has a program file name).
class CountingHelper : public EasyPluginHepler {
 public:
  // Goes up once per reported program file name, so it equals the number of reads only while a
  // document has exactly one such element.
  int reads = 0;
  void SetProgramFileName(const StringBase& fileName) override {
    ++reads;
    EasyPluginHepler::SetProgramFileName(fileName);
  }
};

// The name goes in unescaped, so it must already be valid XML text.
StringBase WithFile(std::u16string_view fileName, std::u16string_view more = {}) {
  return StringBase(Document(u"<programfilename>" + std::u16string(fileName) +
                             u"</programfilename>" + std::u16string(more)));
}

StringBase WithTime(std::u16string_view seconds) {
  return StringBase(Document(u"<lastexporttime>" + std::u16string(seconds) + u"</lastexporttime>"));
}

// Reports a file name, then breaks.
const StringBase kBroken(
    std::u16string(kDeclaration) +
    u"<easypluginparameterization><programfilename>x.vby</programfilename><x>");

// An extension starts at a dot after the last `/`, `\` or `:`. So `c:.vby` matches, while
// `/opt/my.vby/reader` has its dot in a folder name and `reader.vby:stream` has a colon after it.
// Letter case makes no difference.
TEST(EasyPluginHepler, VBCryptByTheLastExtension) {
  const struct {
    std::u16string_view fileName;
    bool vbCrypt;
  } cases[] = {{u"C:\\scripts\\Reader.VBY", true},
               {u"reader.vby", true},
               {u"/opt/reader.vbs", false},
               {u"C:\\my.vby\\reader", false},
               {u"/opt/my.vby/reader", false},
               {u"c:.vby", true},
               {u"reader.vby:stream", false},
               {u"reader.vby.bak", false},
               {u"reader", false}};
  for (const auto& c : cases) {
    EasyPluginHepler helper;
    helper.Load(WithFile(c.fileName));
    EXPECT_EQ(helper.IsVBCrypt(), c.vbCrypt) << std::string(c.fileName.begin(), c.fileName.end());
    EXPECT_EQ(helper.GetProgramFileName().view(), c.fileName);
  }
}

TEST(EasyPluginHepler, ReadsATextOnlyWhenItChanged) {
  CountingHelper helper;
  EXPECT_TRUE(helper.GetProgramFileName().empty());
  helper.Load(WithFile(u"a.vby"));
  helper.Load(WithFile(u"a.vby"));
  EXPECT_EQ(helper.reads, 1);
  // Differs only in letter case, which is enough to count as another text.
  helper.Load(WithFile(u"A.VBY"));
  EXPECT_EQ(helper.reads, 2);
  EXPECT_TRUE(helper.IsVBCrypt());
}

TEST(EasyPluginHepler, FailedReadClearsTheFlagAndIsReadAgain) {
  CountingHelper helper;
  helper.Load(WithFile(u"a.vby"));
  ASSERT_TRUE(helper.IsVBCrypt());
  helper.Load(kBroken);
  EXPECT_FALSE(helper.IsVBCrypt());
  EXPECT_EQ(helper.GetProgramFileName().view(), u"x.vby")
      << "what the failed read reported remains";
  helper.Load(kBroken);
  // One read for the first text and one for each load of kBroken, since a text that failed is
  // tried again.
  EXPECT_EQ(helper.reads, 3);
  // The earlier text is no longer the loaded one either: the failures did not replace it.
  helper.Load(WithFile(u"a.vby"));
  EXPECT_EQ(helper.reads, 3);
  EXPECT_FALSE(helper.IsVBCrypt());
}

// Seconds count from the start of 1904. 3000000000 is 34722 days and 19200 seconds: 34699 days
// lead to 01.01.1999, 23 more to the 24th, and the rest is 05:20:00.
TEST(EasyPluginHepler, LastExportTimeText) {
  const struct {
    std::u16string_view seconds;
    std::u16string_view text;
  } cases[] = {{u"0", u"01.01.1904 00:00:00"},
               {u"3000000000", u"24.01.1999 05:20:00"},
               {u"-1", u"31.12.1903 23:59:59"},
               {u"none", u"01.01.1904 00:00:00"}};
  for (const auto& c : cases) {
    EasyPluginHepler helper;
    helper.Load(WithTime(c.seconds));
    EXPECT_EQ(helper.GetLastExportTimeText().view(), c.text)
        << std::string(c.seconds.begin(), c.seconds.end());
  }
}

TEST(EasyPluginHepler, TimeStaysUntilAnotherIsRead) {
  EasyPluginHepler helper;
  helper.Load(WithFile(u"a.vbs"));
  EXPECT_TRUE(helper.GetLastExportTimeText().empty());
  helper.Load(WithTime(u"3000000000"));
  // This document has no export time, so nothing overwrites the earlier one.
  helper.Load(WithFile(u"b.vbs"));
  EXPECT_EQ(helper.GetLastExportTimeText().view(), u"24.01.1999 05:20:00");
  EXPECT_EQ(helper.GetProgramFileName().view(), u"b.vbs");
}

TEST(EasyPluginHepler, ExtremeTimesStayPrintable) {
  for (const char16_t* seconds : {u"99999999999999999999", u"-99999999999999999999"}) {
    EasyPluginHepler helper;
    helper.Load(WithTime(seconds));
    EXPECT_FALSE(helper.GetLastExportTimeText().empty());
  }
}

// std::tm counts years from 1900 and months from 0, so year 0 is stored as -1900. Nothing is
// normalised: day 0 stays 0.
std::tm Tm(int year, int month, int day, int hour, int minute, int second) {
  std::tm value{};
  value.tm_year = year - 1900;
  value.tm_mon = month - 1;
  value.tm_mday = day;
  value.tm_hour = hour;
  value.tm_min = minute;
  value.tm_sec = second;
  return value;
}

// Year 0 with January and day 0 or 1 drops the date fields, while day 2 prints as 02.01.0000.
// Separators left at either end go too, so `[hh:nn]` gives 05:20. The letter count is a minimum
// width that includes the sign: -5 in `yyyy` gives -005.
TEST(DatePattern, FormatsFieldsAndSeparators) {
  const struct {
    const char* pattern;
    std::tm value;
    const char* text;
  } cases[] = {
      {"dd.mm.yyyy hh:nn:ss", Tm(2026, 12, 19, 13, 5, 9), "19.12.2026 13:05:09"},
      {"dd.mm.yyyy hh:nn:ss", Tm(0, 1, 1, 13, 5, 9), "13:05:09"},
      {"dd.mm.yyyy hh:nn:ss", Tm(0, 1, 0, 0, 0, 0), "00:00:00"},
      {"dd.mm.yyyy hh:nn:ss", Tm(0, 1, 2, 0, 0, 0), "02.01.0000 00:00:00"},
      {"dd.mm.yyyy hh:nn:ss", Tm(12345, 3, 4, 5, 6, 7), "04.03.12345 05:06:07"},
      {"d/m/yy", Tm(1999, 1, 24, 0, 0, 0), "24/1/1999"},
      {"[hh:nn]", Tm(1999, 1, 24, 5, 20, 0), "05:20"},
      {"yyyy-mm-dd, hh", Tm(0, 1, 1, 7, 0, 0), "07"},
      {"yyyy", Tm(-5, 1, 2, 0, 0, 0), "-005"},
      {"", Tm(1999, 1, 24, 0, 0, 0), ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EasyPlugin::DatePattern(c.pattern).Format(c.value), c.text) << c.pattern;
  }
}

}  // namespace
}  // namespace EasyPluginTest
