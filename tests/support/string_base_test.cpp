/*
 * Tests StringBase, a growable UTF-16 string that keeps a terminator after its text and has the
 * same memory layout as the host's zol::WideString. The tests go from construction, copying and
 * growth to searching and comparing, then to buffers handed over between host and driver, and last
 * to the length limits. Bad offsets and excessive lengths are expected to throw OutOfRange2 with a
 * fixed detail text, which ExpectOutOfRange compares in full.
 */
#include "support/string_base.h"

#include <cstdlib>

#include <zol/task_memory.h>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "support/charset.h"
#include "support/exceptions.h"

namespace orv::plinth {
namespace {

using namespace std::string_view_literals;

// Expects `action` to throw OutOfRange2 with the given detail.
template <typename Action>
void ExpectOutOfRange(Action action, const std::string& detail) {
  // Only OutOfRange2 is caught; another exception type leaves the helper and is reported by the
  // test framework as a failure.
  try {
    action();
    ADD_FAILURE() << "no exception, expected: " << detail;
  } catch (const exception::OutOfRange2& e) {
    EXPECT_EQ(std::string("Out of range: ") + detail, e.what());
  }
}

TEST(WideString, ConstructionKeepsATerminatedBuffer) {
  // The pointer type picks the constructor, so the null pointers are typed: this one for wide
  // text, the cast below for narrow.
  const char16_t* nothing = nullptr;
  struct Case {
    const char* name;
    StringBase value;
    std::u16string_view expected;
  } cases[] = {
      {"default", StringBase(), u""},
      {"null wide pointer", StringBase(nothing), u""},
      {"null narrow pointer", StringBase(static_cast<const char*>(nullptr)), u""},
      {"null pointer with length", StringBase(nothing, 5), u""},
      {"wide text", StringBase(u"abc"), u"abc"},
      {"counted with embedded zero", StringBase(u"a\0b", 3), u"a\0b"sv},
      {"narrow ASCII", StringBase("abc"), u"abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, c.value.view());
    // An assertion that stops the test, because the next line reads through the pointer.
    ASSERT_NE(nullptr, c.value.c_str());
    // Indexing by length finds the terminator even when the text holds a zero of its own, as
    // "a\0b" does.
    EXPECT_EQ(u'\0', c.value.c_str()[c.value.length()]);
    EXPECT_EQ(c.expected.empty(), c.value.empty());
  }
}

// Beyond ASCII a narrow text means what the system code page makes of it (charset_*_test.cpp),
// undecodable bytes included.
TEST(WideString, NarrowTextIsInTheSystemCodePage) {
  // The last text is split so that the 'b' is not read as another hex digit of the escape before
  // it.
  for (const char* narrow : {"gr\xC3\xBC\xC3\x9F", "\xC3",
                             "a\x81"
                             "b"}) {
    SCOPED_TRACE(narrow);
    EXPECT_EQ(NarrowToWide(narrow).view(), StringBase(narrow).view());
  }
}

TEST(WideString, CopyAndMoveAreIndependent) {
  StringBase original(u"value");
  StringBase copy(original);
  // Growing the copy must leave the original's text alone, so the two cannot share a buffer.
  copy.append(u"!");
  EXPECT_EQ(u"value", original.view());
  EXPECT_EQ(u"value!", copy.view());

  StringBase moved(std::move(copy));
  EXPECT_EQ(u"value!", moved.view());
  EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): moved-from reads as empty
  // A moved-from string still gives a readable pointer, not null.
  EXPECT_NE(nullptr, copy.c_str());
  copy.append(u"again");  // and can be used again
  EXPECT_EQ(u"again", copy.view());

  original = moved;
  EXPECT_EQ(u"value!", original.view());
  original = std::move(moved);
  EXPECT_EQ(u"value!", original.view());
  original = static_cast<const char16_t*>(nullptr);
  EXPECT_TRUE(original.empty());
}

TEST(WideString, SelfReferenceSurvivesGrowth) {
  StringBase s(u"abc");
  const StringBase& same = s;  // through a reference, which clang does not flag as a slip
  s = same;                    // copy onto itself
  EXPECT_EQ(u"abc", s.view());
  // The argument points into the buffer being replaced, so the old one must stay readable until
  // its text is copied. Five doublings take 3 units to 96.
  for (int i = 0; i < 5; ++i) s.append(s.view());  // forces reallocation while reading itself
  EXPECT_EQ(3u * 32u, s.length());
  EXPECT_EQ(u"abcabc", s.view().substr(0, 6));
  // Source and target overlap here: the text moves down by 3 units, leaving 93 of the 96.
  s = s.c_str() + 3;  // assign a part of its own buffer
  EXPECT_EQ(3u * 31u, s.length());
  EXPECT_EQ(u"abc", s.view().substr(0, 3));
}

TEST(WideString, AppendAndConcatenation) {
  StringBase s;
  s += u"ab";
  s += StringBase(u"cd");
  s += u'e';
  // A null pointer appends nothing, just as it constructs an empty string.
  s.append(static_cast<const char16_t*>(nullptr));
  EXPECT_EQ(u"abcde", s.view());
  EXPECT_EQ(u"<abcde>", (u"<" + s + u">").view());
  EXPECT_EQ(u"abcdeabcde", (s + s).view());
}

TEST(WideString, ReserveAndClearKeepTheBuffer) {
  StringBase s(u"xy");
  s.reserve(100);
  EXPECT_GE(s.capacity(), 100u);
  const char16_t* buffer = s.c_str();
  // 2 units and 49 times 2 make 100, exactly what was reserved, so the buffer must not move.
  for (int i = 0; i < 49; ++i) s.append(u"ab");
  EXPECT_EQ(buffer, s.c_str());
  s.clear();
  EXPECT_TRUE(s.empty());
  // Clearing keeps the allocation and only moves the end, so the terminator has to be written
  // again at the front.
  EXPECT_EQ(buffer, s.c_str());
  EXPECT_EQ(u'\0', s.c_str()[0]);
}

TEST(WideString, SubstrBoundaries) {
  const StringBase s(u"hello");
  // An offset equal to the length, 5, is valid and gives an empty text; 6 is the first that
  // throws. A count past the end is cut short, so {3, 100} gives "lo".
  struct Case {
    StringBase::size_type offset, count;
    std::u16string_view expected;
  } cases[] = {
      {0, StringBase::npos, u"hello"}, {1, 3, u"ell"}, {3, 100, u"lo"},
      {5, StringBase::npos, u""},      {5, 0, u""},    {0, 0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << "," << c.count);
    EXPECT_EQ(c.expected, s.substr(c.offset, c.count).view());
  }
  ExpectOutOfRange([&] { (void)s.substr(6); }, "String offset out of range");
}

TEST(WideString, EraseBoundaries) {
  struct Case {
    StringBase::size_type offset, count;
    std::u16string_view expected;
  } cases[] = {
      {0, StringBase::npos, u""}, {1, 3, u"ho"},    {3, 100, u"hel"},
      {5, 1, u"hello"},           {0, 0, u"hello"}, {4, 1, u"hell"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << "," << c.count);
    // erase changes the string in place, so each case starts from a new one.
    StringBase s(u"hello");
    EXPECT_EQ(c.expected, s.erase(c.offset, c.count).view());
    EXPECT_EQ(u'\0', s.c_str()[s.length()]);
  }
  StringBase s(u"hello");
  ExpectOutOfRange([&] { s.erase(6, 1); }, "String offset out of range");
}

TEST(WideString, AtChecksTheIndex) {
  const StringBase s(u"ab");
  EXPECT_EQ(u'b', s.at(1));
  // The terminator sits at index 2, but at() accepts only indexes below the length.
  ExpectOutOfRange([&] { (void)s.at(2); }, "String offset out of range");
}

TEST(WideString, Find) {
  // The units are a=0, ','=1, b=2, ';'=3, ';'=4, c=5, and the length is 6. A start beyond the end
  // gives npos here, where substr and erase throw.
  const StringBase s(u"a,b;;c");
  constexpr auto npos = StringBase::npos;
  EXPECT_EQ(2u, s.find(u"b;"));
  EXPECT_EQ(npos, s.find(u"b;", 3));
  // An empty text is found at any start up to and including the length, so 6 matches and 7 does
  // not.
  EXPECT_EQ(6u, s.find(u"", 6));
  EXPECT_EQ(npos, s.find(u"", 7));
  EXPECT_EQ(npos, s.find(u"zz"));
  EXPECT_EQ(3u, s.find(u';'));
  EXPECT_EQ(4u, s.find(u';', 4));
  EXPECT_EQ(npos, s.find(u';', 100));

  EXPECT_EQ(1u, s.find_first_of(u",;"));
  EXPECT_EQ(3u, s.find_first_of(u",;", 2));
  EXPECT_EQ(npos, s.find_first_of(u"xyz"));
  EXPECT_EQ(npos, s.find_first_of(u",;", 6));

  EXPECT_EQ(2u, s.find_first_not_of(u"a,"));
  EXPECT_EQ(npos, s.find_first_not_of(u"abc,;"));

  EXPECT_EQ(5u, s.find_last_not_of(u";"));
  // The search runs backwards from index 4, passes the two semicolons and stops at 'b', index 2.
  EXPECT_EQ(2u, s.find_last_not_of(u";", 4));
  EXPECT_EQ(npos, s.find_last_not_of(u"abc,;"));
  EXPECT_EQ(npos, StringBase().find_last_not_of(u" "));
}

TEST(WideString, CompareIsByCodeUnit) {
  struct Case {
    std::u16string_view a, b;
    int expected;
  } cases[] = {
      {u"ab", u"abc", -1}, {u"abc", u"ab", 1}, {u"abc", u"abc", 0},  {u"abc", u"ABC", 1},
      {u"", u"", 0},       {u"", u"a", -1},    {u"\uFFFF", u"a", 1},  // units compare unsigned
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a.size() << "/" << c.b.size());
    EXPECT_EQ(c.expected, StringBase(c.a).compare(StringBase(c.b)));
  }
  EXPECT_TRUE(StringBase(u"x") == StringBase(u"x"));
  EXPECT_FALSE(StringBase(u"x") == StringBase(u"X"));
  EXPECT_EQ(0, StringBase(u"abc").compareNoCase(StringBase(u"ABC")));
}

TEST(WideString, ToUtf8) {
  EXPECT_EQ("gr\xC3\xBC\xC3\x9F", StringBase(u"gr\u00FC\u00DF").toUtf8());
  // A high surrogate without its partner becomes U+FFFD, three bytes in UTF-8, and the 'b' after
  // it is kept.
  const char16_t loneSurrogate[] = {u'a', 0xD800, u'b', 0};
  EXPECT_EQ(
      "a\xEF\xBF\xBD"
      "b",
      StringBase(loneSurrogate).toUtf8());
}

// A host's string object is used in place, and buffers pass between both sides through the C
// heap.
TEST(WideString, SharesTheHostLayout) {
  // Three 8-byte pointers and nothing else: one more field or a virtual function would break the
  // use of host objects in place.
  static_assert(sizeof(StringBase) == 24);
  zol::WideString host{nullptr, nullptr, nullptr};
  // s is the host object itself, not a copy, so what is done through one shows in the other.
  StringBase& s = StringBase::fromHost(host);
  EXPECT_TRUE(s.empty());
  s.append(u"from driver");
  EXPECT_EQ(11, host.end - host.begin);
  // Twelve units for eleven letters, so the terminator is compared too.
  EXPECT_EQ(0, std::memcmp(host.begin, u"from driver", 12 * sizeof(char16_t)));
  EXPECT_GE(host.capacityEnd, host.end);

  // The host frees the driver's buffer and hands in one of its own.
  zol::TaskFree(host.begin);
  auto* hostBuffer = static_cast<char16_t*>(zol::TaskAlloc(4 * sizeof(char16_t)));
  std::memcpy(hostBuffer, u"abc", 4 * sizeof(char16_t));
  // The capacity end leaves out the terminator's unit: four units are allocated, but it points at
  // the third letter's end. The string is therefore full and the append below has to reallocate.
  host = {hostBuffer, hostBuffer + 3, hostBuffer + 3};
  EXPECT_EQ(u"abc", StringBase::fromHost(static_cast<const zol::WideString&>(host)).view());
  s.append(u"def");  // grows the host's buffer
  EXPECT_EQ(u"abcdef", s.view());
  // The pointer is read from host again, because growing may have replaced hostBuffer.
  zol::TaskFree(host.begin);  // and the host frees the grown buffer
}

// Lengths are checked before anything is read or allocated, so a view that only claims a huge
// size shows the checks without touching memory beyond its first unit.
TEST(WideString, LengthLimits) {
  const char16_t unit = u'x';
  // Making a view only stores the pointer and size, so nothing is read yet.
  const auto claimed = [&](size_t size) { return std::u16string_view(&unit, size); };
  EXPECT_THROW(StringBase{claimed(size_t{1} << 32)}, exception::OutOfRange);
  ExpectOutOfRange([&] { StringBase{claimed(StringBase::npos)}; }, "Resulting string too large");
  StringBase s(u"ab");
  // With the 2 units already held, the total would be exactly npos.
  ExpectOutOfRange([&] { s.append(claimed(StringBase::npos - 2)); }, "Resulting string too large");
  ExpectOutOfRange([&] { s.reserve(StringBase::npos); }, "Resulting string too large");
  // The refused append and reserve leave the text as it was.
  EXPECT_EQ(u"ab", s.view());
}

}  // namespace
}  // namespace orv::plinth
