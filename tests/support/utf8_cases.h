// UTF-8 input at the edges of well-formedness, with the UTF-16 that decoding must give: every
// maximal ill-formed subpart becomes one U+FFFD.
#pragma once

#include <string_view>

namespace zol::support::test {

using namespace std::string_view_literals;

// One input with both answers expected of it: the decoded text and the verdict on its form.
// Decoding never fails here, it substitutes, so ill-formed input has a result as well.
struct Utf8Case {
  const char* name;
  // Bytes with an embedded zero need the sv suffix, or the view ends at the zero.
  std::string_view bytes;
  std::u16string_view decoded;
  // Stated separately because U+FFFD in the result proves nothing in general: EF BF BD is its
  // valid encoding.
  bool wellFormed;
};

// Bytes share one U+FFFD only while they could still begin a valid sequence. E2 82 is such a
// beginning and gives one; E0 80 AF gives three, since 80 may not follow E0 and neither 80 nor AF
// can start a sequence.
inline constexpr Utf8Case kUtf8Cases[] = {
    {"empty", "", u"", true},
    {"embedded zero", "a\0b"sv, u"a\0b"sv, true},
    {"two bytes", "\xC2\x80\xDF\xBF", u"\u0080\u07FF", true},
    {"three bytes", "\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF", u"\u0800\uD7FF\uE000\uFFFF",
     true},
    {"four bytes", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", u"\U00010000\U0010FFFF", true},
    {"mixed", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z", u"a\u00E9\u20AC\U0001F600z", true},
    {"lone continuation bytes", "\x80\xBF", u"\uFFFD\uFFFD", false},
    {"overlong two bytes", "\xC0\xAF\xC1\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
    {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD", false},
    {"overlong four bytes", "\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
    {"encoded surrogates", "\xED\xA0\x80\xED\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD",
     false},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
    {"lead bytes F5 and up", "\xF5\x80\xF8\x88\x80\x80\x80\xFE\xFF",
     u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", false},
    {"truncated at the end", "a\xC3", u"a\uFFFD", false},
    {"truncated three bytes at the end", "\xE2\x82", u"\uFFFD", false},
    {"truncated four bytes at the end", "\xF0\x9F\x98", u"\uFFFD", false},
    {"truncated before ASCII",
     "\xE2\x82"
     "a\xF1\x80"
     "b",
     u"\uFFFDa\uFFFDb", false},
    {"truncated before a sequence", "\xC3\xC3\xA9\xF0\x90\x80\xF0\x9F\x98\x80",
     u"\uFFFD\u00E9\uFFFD\U0001F600", false},
    {"truncated surrogate start", "\xED\xA0", u"\uFFFD\uFFFD", false},
    // The example of Unicode's recommended practice for U+FFFD substitution.
    {"recommended practice", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
     u"\u0061\uFFFD\uFFFD\uFFFD\u0062\uFFFD\u0063\uFFFD\uFFFD\u0064", false},
};

}  // namespace zol::support::test
