// In-place assignment into host-made string elements: when the buffer is kept and when it is
// reallocated to exactly the text's length.
#include <gtest/gtest.h>

#include <cstdlib>

#include <zol/task_memory.h>
#include <string>

#include "values/string_element.h"

using DataCache::AssignStringElement;
using DataCache::StringElementText;

namespace {

// An element whose buffer (from TaskAlloc, as the host makes them) has room for `capacity` units.
zol::WideString ElementWithCapacity(std::size_t capacity) {
  // The extra unit holds the terminator and is not part of the capacity, so even capacity 0 has a
  // real buffer to write to.
  auto* buffer = static_cast<char16_t*>(zol::TaskAlloc((capacity + 1) * sizeof(char16_t)));
  buffer[0] = u'\0';
  return {buffer, buffer, buffer + capacity};
}

TEST(StringElementTest, BufferIsKeptBetweenHalfAndFullCapacity) {
  struct Case {
    std::size_t capacity;
    std::size_t length;
    bool kept;
  };
  const Case cases[] = {
      {10, 10, true}, {10, 5, true}, {10, 4, false}, {10, 11, false}, {10, 0, false}, {0, 0, true},
      {0, 1, false},  {1, 1, true},  {1, 0, false},  {3, 2, true},    {3, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "capacity " << c.capacity << " length " << c.length);
    zol::WideString element = ElementWithCapacity(c.capacity);
    char16_t* before = element.begin;
    const std::u16string text(c.length, u'x');
    ASSERT_TRUE(AssignStringElement(element, text));
    EXPECT_EQ(StringElementText(element), text);
    EXPECT_EQ(*element.end, u'\0');
    const std::size_t capacity = static_cast<std::size_t>(element.capacityEnd - element.begin);
    if (c.kept) {
      EXPECT_EQ(element.begin, before);
      EXPECT_EQ(capacity, c.capacity);
    } else {
      EXPECT_EQ(capacity, c.length);
    }
    zol::TaskFree(element.begin);
  }
}

TEST(StringElementTest, ElementsWithoutConsistentBuffers) {
  zol::WideString unbuffered{nullptr, nullptr, nullptr};
  EXPECT_TRUE(StringElementText(unbuffered).empty());
  // Assigning empty text to an element without a buffer still allocates one, so that afterwards
  // there is a terminator to point at.
  ASSERT_TRUE(AssignStringElement(unbuffered, u""));
  ASSERT_NE(unbuffered.begin, nullptr);
  EXPECT_EQ(*unbuffered.begin, u'\0');
  zol::TaskFree(unbuffered.begin);

  char16_t text[] = u"abc";
  // The end lies before the beginning. It has to read as empty, since the difference would
  // otherwise turn into a huge unsigned length.
  const zol::WideString reversed{text + 3, text, text + 3};
  EXPECT_TRUE(StringElementText(reversed).empty());
}

TEST(StringElementTest, ReadableAndWellFormedStrings) {
  char16_t text[] = u"abc";
  struct Case {
    zol::WideString string;
    bool readable, wellFormed;
  };
  const Case cases[] = {
      {{nullptr, nullptr, nullptr}, true, true}, {{text, text, text}, true, true},
      {{text, text + 3, text + 3}, true, true},  {{text, text + 1, text + 3}, true, true},
      {{text, text, nullptr}, true, false},      {{text, text + 3, text + 1}, true, false},
      {{text, nullptr, nullptr}, false, false},  {{text + 3, text, text + 3}, false, false},
      {{nullptr, text, text + 3}, false, false}, {{nullptr, nullptr, text}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(DataCache::IsReadableString(c.string), c.readable);
    EXPECT_EQ(DataCache::IsWellFormedString(c.string), c.wellFormed);
  }
}

}  // namespace
