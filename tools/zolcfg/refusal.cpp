/*
 * Builds the one line a refusal is printed as, and turns the driver's failure text into the cause
 * that line can carry.
 */
#include "refusal.h"

#include <zolhost/status_names.h>

#include "names.h"

namespace zolcfg {

std::string Refusal::Line() const {
  std::string line = what();
  if (status_ != 0)
    line += ": " + zolhost::StatusName(status_) + " (" + std::to_string(status_) + ")";
  if (!cause_.empty()) line += ": " + cause_;
  if (!wayOut_.empty()) line += "; " + wayOut_;
  return line;
}

namespace {

// The text of the element `tag` in `text`, empty when it has none.
std::string Element(std::u16string_view text, std::u16string_view tag) {
  const std::u16string open = u"<" + std::u16string(tag) + u">";
  const std::u16string close = u"</" + std::u16string(tag) + u">";
  const std::size_t begin = text.find(open);
  if (begin == std::u16string_view::npos) return {};
  // The search starts behind the opening tag, so a stray closing tag before it cannot make the
  // length below wrap around.
  const std::size_t end = text.find(close, begin + open.size());
  if (end == std::u16string_view::npos) return {};
  return Narrow(text.substr(begin + open.size(), end - begin - open.size()));
}

}  // namespace

std::string FailureCause(std::u16string_view text) {
  std::string cause = Element(text, u"failure");
  const std::string file = Element(text, u"file");
  // The file's parentheses stay without a cause: a text with just the element file gives "(FILE)",
  // without a leading space.
  if (!file.empty()) cause += (cause.empty() ? "" : " ") + ("(" + file + ")");
  return cause;
}

}  // namespace zolcfg
