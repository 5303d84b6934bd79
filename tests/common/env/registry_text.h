// Text for the registry export files that tests write as the test environment's registry.
#pragma once

#include <string>
#include <string_view>

namespace zol::test {

// `text` as an export file's quoted string holds it: each backslash and quote escaped, so that a
// Windows path (C:\Users\...) reads back as written.
template <class Char>
std::basic_string<Char> RegistryEscaped(std::basic_string_view<Char> text) {
  std::basic_string<Char> escaped;
  for (Char c : text) {
    if (c == Char('\\') || c == Char('"')) escaped += Char('\\');
    escaped += c;
  }
  return escaped;
}

}  // namespace zol::test
