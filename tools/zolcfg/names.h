// Texts between the command line (UTF-8) and the driver (UTF-16), and names compared the way the
// driver compares them.
#pragma once

#include <string>
#include <string_view>

namespace zolcfg {

// The UTF-8 text as UTF-16; throws UsageError naming `what` when it is not UTF-8.
std::u16string Wide(std::string_view text, std::string_view what = "an argument");
// The text as UTF-8.
std::string Narrow(std::u16string_view text);
// `"text"` for messages.
std::string Quoted(std::u16string_view text);

// Names of store types and stores in the driver's order: collation in the user's locale with
// letter case ignored (root collation where the locale's own tells case apart): -1, 0 or 1.
int CompareNames(std::u16string_view a, std::u16string_view b);
inline bool SameName(std::u16string_view a, std::u16string_view b) {
  return CompareNames(a, b) == 0;
}

// True when the text holds a line break, which no name or value of the configuration can hold.
bool HasLineBreak(std::u16string_view text) noexcept;

}  // namespace zolcfg
