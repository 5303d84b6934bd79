/*
 * Text passes between the two encodings through the host kit, with input that does not decode
 * turned into a UsageError, and name comparison is handed to the system layer.
 */
#include "names.h"

#include <zolhost/strings.h>

#include <optional>
#include <utility>

#include "refusal.h"
#include "system.h"

namespace zolcfg {

std::u16string Wide(std::string_view text, std::string_view what) {
  std::optional<std::u16string> wide = zolhost::FromUtf8(text);
  if (!wide) throw UsageError(std::string(what) + " is not UTF-8 text");
  return std::move(*wide);
}

std::string Narrow(std::u16string_view text) { return zolhost::ToUtf8(text); }

std::string Quoted(std::u16string_view text) {
  std::string shown = "\"";
  // Works on UTF-8 bytes: a byte equal to \n or \r never occurs inside a longer sequence, so other
  // characters pass through whole.
  for (const char c : Narrow(text)) {
    // A name with a line break is shown on one line, as the message is.
    if (c == '\n') {
      shown += "\\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else {
      shown += c;
    }
  }
  return shown + "\"";
}

int CompareNames(std::u16string_view a, std::u16string_view b) {
  return system::CompareNamesInUserLocale(a, b);
}

bool HasLineBreak(std::u16string_view text) noexcept {
  return text.find_first_of(u"\r\n") != std::u16string_view::npos;
}

}  // namespace zolcfg
