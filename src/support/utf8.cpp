#include "support/utf8.h"

#include <algorithm>
#include <cstdint>

namespace zol::support {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsAscii(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
}

// The bytes of a well-formed sequence are lead, second, then continuation bytes (0x80-0xBF).
// Which second bytes may follow a lead byte is what rules out overlong forms, surrogates and
// values beyond U+10FFFF.
struct SecondByteRange {
  unsigned char low, high;
};

SecondByteRange SecondBytesAfter(unsigned char lead) {
  switch (lead) {
    case 0xE0:
      return {0xA0, 0xBF};
    case 0xED:
      return {0x80, 0x9F};
    case 0xF0:
      return {0x90, 0xBF};
    case 0xF4:
      return {0x80, 0x8F};
    default:
      return {0x80, 0xBF};
  }
}

// Bytes of the sequence that `lead` begins; 0 for a byte that begins none (a continuation byte,
// 0xC0, 0xC1 for overlong two-byte forms, 0xF5-0xFF beyond U+10FFFF).
int SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xC2) return 0;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF5) return 4;
  return 0;
}

// One step of decoding at bytes[at]: the code point and the bytes taken. An ill-formed part
// takes the longest start of a well-formed sequence found there, at least one byte, and answers
// -1: the maximal subpart that Unicode's recommended practice (and ICU) replaces with one U+FFFD.
struct Step {
  int32_t codePoint;
  size_t length;
};

Step DecodeAt(std::string_view bytes, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(at);
  const int length = SequenceLength(lead);
  if (length == 1) return {lead, 1};
  if (length == 0) return {-1, 1};
  int32_t codePoint = lead & (0xFF >> (length + 1));
  const SecondByteRange second = SecondBytesAfter(lead);
  for (int i = 1; i < length; ++i) {
    const size_t next = at + static_cast<size_t>(i);
    const unsigned char low = i == 1 ? second.low : 0x80;
    const unsigned char high = i == 1 ? second.high : 0xBF;
    if (next == bytes.size() || byte(next) < low || byte(next) > high) {
      return {-1, static_cast<size_t>(i)};
    }
    codePoint = (codePoint << 6) | (byte(next) & 0x3F);
  }
  return {codePoint, static_cast<size_t>(length)};
}

// Writes the UTF-16 form of a code point at `out`; answers the position after it.
char16_t* PutUtf16(char16_t* out, int32_t codePoint) {
  if (codePoint < 0x10000) {
    *out++ = static_cast<char16_t>(codePoint);
    return out;
  }
  codePoint -= 0x10000;
  *out++ = static_cast<char16_t>(0xD800 | (codePoint >> 10));
  *out++ = static_cast<char16_t>(0xDC00 | (codePoint & 0x3FF));
  return out;
}

// Writes the UTF-8 form of a code point at `out`; answers the position after it.
char* PutUtf8(char* out, uint32_t codePoint) {
  const auto put = [&](uint32_t byte) { *out++ = static_cast<char>(byte); };
  if (codePoint < 0x80) {
    put(codePoint);
  } else if (codePoint < 0x800) {
    put(0xC0 | (codePoint >> 6));
    put(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    put(0xE0 | (codePoint >> 12));
    put(0x80 | ((codePoint >> 6) & 0x3F));
    put(0x80 | (codePoint & 0x3F));
  } else {
    put(0xF0 | (codePoint >> 18));
    put(0x80 | ((codePoint >> 12) & 0x3F));
    put(0x80 | ((codePoint >> 6) & 0x3F));
    put(0x80 | (codePoint & 0x3F));
  }
  return out;
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

std::u16string DecodeUtf8(std::string_view bytes) {
  if (IsAscii(bytes)) return std::u16string(bytes.begin(), bytes.end());
  // One UTF-8 byte never gives more than one UTF-16 unit.
  std::u16string text(bytes.size(), u'\0');
  char16_t* out = text.data();
  for (size_t at = 0; at < bytes.size();) {
    const Step step = DecodeAt(bytes, at);
    if (step.codePoint < 0)
      *out++ = kReplacement;
    else
      out = PutUtf16(out, step.codePoint);
    at += step.length;
  }
  text.resize(static_cast<size_t>(out - text.data()));
  return text;
}

bool IsUtf8(std::string_view bytes) {
  if (IsAscii(bytes)) return true;
  for (size_t at = 0; at < bytes.size();) {
    const Step step = DecodeAt(bytes, at);
    if (step.codePoint < 0) return false;
    at += step.length;
  }
  return true;
}

std::string EncodeUtf8(std::u16string_view text) {
  if (IsAscii(text)) {
    std::string bytes(text.size(), '\0');
    std::transform(text.begin(), text.end(), bytes.begin(),
                   [](char16_t c) { return static_cast<char>(c); });
    return bytes;
  }
  // Three bytes per UTF-16 unit at most (a pair of two units gives four).
  std::string bytes(text.size() * 3, '\0');
  char* out = bytes.data();
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00u);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    out = PutUtf8(out, c);
  }
  bytes.resize(static_cast<size_t>(out - bytes.data()));
  return bytes;
}

bool IsUtf16(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < 0xD800 || c > 0xDFFF) continue;
    const bool paired = IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]);
    if (!paired) return false;
    ++i;
  }
  return true;
}

}  // namespace zol::support
