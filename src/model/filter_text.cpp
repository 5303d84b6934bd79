/*
 * Converts between a filter text, a flat run of "description|patterns|" fields, and a list of
 * description and extension pairs. Reading splits at the bars, then splits each pattern list at
 * its semicolons and keeps the extensions; the two writers go the other way, one field per pair or
 * grouped. Nothing is escaped, so callers must keep separators out of the fields.
 */
#include "model/filter_text.h"

#include "support/compare.h"

namespace DataCache {

namespace {
constexpr char16_t kFieldEnd = u'|';
constexpr char16_t kPatternEnd = u';';

void AddPatternList(std::u16string_view description, std::u16string_view patterns,
                    std::vector<FilterPair>& pairs) {
  for (;;) {
    const std::size_t end = patterns.find(kPatternEnd);
    const std::u16string_view extension = PatternExtension(patterns.substr(0, end));
    // A pattern without an extension yields no pair: "*.txt; *.log;readme" gives "txt" and "log".
    if (!extension.empty())
      pairs.push_back({orv::plinth::StringBase(description), orv::plinth::StringBase(extension)});
    if (end == std::u16string_view::npos) return;
    patterns.remove_prefix(end + 1);
  }
}

void AppendField(orv::plinth::StringBase& text, const orv::plinth::StringBase& description,
                 const orv::plinth::StringBase& extension) {
  text.append(description).append(u"|*.").append(extension);
}
}  // namespace

// The last dot decides, so "*.tar.gz" gives "gz"; in "a.b\c" the dot belongs to a directory and
// the result is empty. The view points into the caller's text.
std::u16string_view PatternExtension(std::u16string_view pattern) noexcept {
  const std::size_t dot = pattern.rfind(u'.');
  if (dot == std::u16string_view::npos) return {};
  const std::size_t separator = pattern.find_last_of(u"\\/:");
  if (separator != std::u16string_view::npos && separator > dot) return {};
  return pattern.substr(dot + 1);
}

std::vector<FilterPair> WalkFilterText(std::u16string_view text) {
  std::vector<FilterPair> pairs;
  std::size_t position = 0;
  std::size_t bar = text.find(kFieldEnd);
  while (bar != std::u16string_view::npos) {
    const std::u16string_view description = text.substr(position, bar - position);
    position = bar + 1;
    const std::size_t listEnd = text.find(kFieldEnd, position);
    // A last pattern list that no "|" closes still runs to the end of the text.
    const std::u16string_view patterns = listEnd == std::u16string_view::npos
                                             ? text.substr(position)
                                             : text.substr(position, listEnd - position);
    AddPatternList(description, patterns, pairs);
    if (listEnd == std::u16string_view::npos) break;
    position = listEnd + 1;
    bar = text.find(kFieldEnd, position);
  }
  return pairs;
}

orv::plinth::StringBase FilterTextOnePerPair(const std::vector<FilterPair>& pairs) {
  orv::plinth::StringBase text;
  for (const FilterPair& pair : pairs) {
    AppendField(text, pair.description, pair.extension);
    text.append(kFieldEnd);
  }
  return text;
}

// Only neighbours are compared, so order matters: descriptions A, A, B, A with extensions x, y, z,
// w give "A|*.x; *.y|B|*.z|A|*.w|". A run keeps its first description's spelling.
orv::plinth::StringBase FilterTextGrouped(const std::vector<FilterPair>& pairs) {
  orv::plinth::StringBase text;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const bool continuesRun = i > 0 && orv::plinth::EqualsNoCase(pairs[i].description.view(),
                                                                 pairs[i - 1].description.view());
    if (continuesRun) {
      text.append(u"; *.").append(pairs[i].extension);
    } else {
      if (i > 0) text.append(kFieldEnd);
      AppendField(text, pairs[i].description, pairs[i].extension);
    }
  }
  // Closes the last field; an empty list stays an empty text, not a lone bar.
  if (!pairs.empty()) text.append(kFieldEnd);
  return text;
}

}  // namespace DataCache
