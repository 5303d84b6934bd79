// The filter texts of a store type: "description|patterns|description|patterns|...", each pattern
// list holding patterns separated by ";".
#pragma once

#include <string_view>
#include <vector>

#include "support/string_base.h"

namespace DataCache {

// One file filter of a filter text: the description field and one extension of its pattern list.
struct FilterPair {
  orv::plinth::StringBase description;
  orv::plinth::StringBase extension;
};

// The extension of one pattern: the text after its last ".", when that dot comes after every
// "\", "/" and ":" of the pattern ("txt" for "*.txt", "*" for "*.*"). Empty when the pattern has
// no such dot or nothing follows it; such a pattern names no file filter.
std::u16string_view PatternExtension(std::u16string_view pattern) noexcept;

// The (description, extension) pairs of a filter text, in text order, a pattern list giving one
// pair per pattern that has an extension. A description is the text up to a "|"; the pattern list
// after it runs to the next "|", or to the end of the text when no "|" closes it. A trailing
// description without a pattern list gives nothing. The same pair may occur more than once.
std::vector<FilterPair> WalkFilterText(std::u16string_view text);

// The filter text of `pairs` with one field pair per filter: "description|*.extension|" each.
orv::plinth::StringBase FilterTextOnePerPair(const std::vector<FilterPair>& pairs);

// The filter text of `pairs` with each run of consecutive pairs of one description (compared
// without regard to case) in one pattern list: "Text files|*.txt; *.log|All files|*.*|".
orv::plinth::StringBase FilterTextGrouped(const std::vector<FilterPair>& pairs);

}  // namespace DataCache
