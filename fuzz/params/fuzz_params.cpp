// Any input read as a tagged parameter string never crashes, and reading what ToString wrote gives
// the same table back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "params/to_xml_stream.h"

namespace {

// The first byte chooses how the rest becomes UTF-16: odd, as little-endian unit pairs (any unit,
// surrogates included); even, one unit per byte, so that readable seeds stay readable.
std::u16string Decode(const uint8_t* data, size_t size) {
  std::u16string text;
  if (size == 0) return text;
  const bool pairs = (data[0] & 1) != 0;
  for (size_t i = 1; i < size; i += pairs ? 2 : 1) {
    text.push_back(pairs && i + 1 < size ? char16_t(data[i] | (data[i + 1] << 8))
                                         : char16_t(data[i]));
  }
  return text;
}

// Attribute values travel between double quotes without escaping. A value comes back unchanged
// when it holds no double quote, its first blank (if any) is a space, it does not end with a
// blank, and neither starts nor ends with an apostrophe.
bool Writable(std::u16string_view value) {
  if (value.find(u'"') != value.npos) return false;
  const size_t blank = value.find_first_of(u" \t\r\n");
  if (blank != value.npos && value[blank] != u' ') return false;
  if (value.empty()) return true;
  const char16_t last = value.back();
  return value.front() != u'\'' && last != u'\'' && last != u' ' && last != u'\t' &&
         last != u'\r' && last != u'\n';
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string input = Decode(data, size);
  ToXMLStream first;
  first.SetText(input);
  const ToXMLStream::String written = first.ToString();
  ToXMLStream second;
  second.SetText(written);

  const auto& a = first.Elements();
  const auto& b = second.Elements();
  Check(a.size() == b.size());
  for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
    Check(x->first == y->first);
    Check(x->second.text == y->second.text);
    Check((x->second.attributes == nullptr) == (y->second.attributes == nullptr));
    if (x->second.attributes == nullptr) continue;
    bool writable = true;
    for (const auto& [name, value] : *x->second.attributes)
      writable = writable && Writable(value.view());
    if (!writable) continue;
    const auto& left = *x->second.attributes;
    const auto& right = *y->second.attributes;
    Check(left.size() == right.size());
    for (auto l = left.begin(), r = right.begin(); l != left.end(); ++l, ++r) {
      Check(l->first == r->first);
      Check(l->second == r->second);
    }
  }
  return 0;
}
