/*
 * Reads a JSON document from a file or standard input and turns it into typed store type and store
 * entries, or refuses it whole. The bytes are read up to a size limit and parsed with a limit on
 * nesting, and only a document that parsed goes on to the shape check. The checks share one list
 * of problems and go on after a bad value, so that one refusal can name many mistakes. An entry
 * with a bad value is left out of the result, which is handed out only when that list is empty.
 */
#include "import_document.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

#include "names.h"
#include "refusal.h"

namespace zolcfg {

namespace {

namespace fs = std::filesystem;

// The attributes a store type's entry may give that are not plain values.
constexpr std::u16string_view kFilters = u"filefilters";
constexpr std::u16string_view kDefaultFilter = u"defaultfilefilter";

// Thrown by the parser's callback to stop the parse. It stands outside Json::exception so that
// CheckImportDocument can word the nesting limit itself.
struct TooDeep {};

std::string Element(const std::string& pointer, std::size_t index) {
  return pointer + "/" + std::to_string(index);
}

// A key may hold the pointer's own separator, so it is escaped: the key "a/b~c" under
// "/storetypes/0" gives "/storetypes/0/a~1b~0c".
std::string Member(const std::string& pointer, const std::string& key) {
  std::string escaped;
  // One pass over the key keeps the two escapes apart; replacing "/" first and "~" after it would
  // turn a new "~1" into "~01".
  for (const char c : key) {
    if (c == '~')
      escaped += "~0";
    else if (c == '/')
      escaped += "~1";
    else
      escaped += c;
  }
  return pointer + "/" + escaped;
}

// The JSON library's message without its "[json.exception.NAME.N] " prefix, and without the
// bytes it last read, which may be anything but text.
std::string ParseMessage(const std::string& what) {
  const std::size_t close = what.find("] ");
  // The prefix is cut only when the text starts with it and its closing bracket was found; another
  // message is passed on as it stands.
  std::string message = what.rfind("[json.exception.", 0) == 0 && close != std::string::npos
                            ? what.substr(close + 2)
                            : what;
  return message.substr(0, message.find("; last read:"));
}

// Walks a parsed document and builds the typed entries. A check reports to the shared Problems and
// answers nothing for a value it cannot use; the caller then marks the entry unusable but goes on
// with the entry's other values.
class Checker {
 public:
  explicit Checker(Problems& problems) : problems_(problems) {}

  // Unique compares the names at the end of each part and then empties the list, so a store may
  // bear the name of a store type.
  ImportDocument Check(const Json& document) {
    ImportDocument checked;
    if (!document.is_object()) {
      problems_.Add("", "must be an object with \"storetypes\" and \"stores\"");
      return checked;
    }
    if (const Json* storeTypes = Part(document, "storetypes")) {
      for (std::size_t i = 0; i < storeTypes->size(); ++i)
        if (auto entry = StoreType((*storeTypes)[i], Element("/storetypes", i)))
          checked.storeTypes.push_back(std::move(*entry));
      Unique();
    }
    if (const Json* stores = Part(document, "stores")) {
      for (std::size_t i = 0; i < stores->size(); ++i)
        if (auto entry = Store((*stores)[i], Element("/stores", i)))
          checked.stores.push_back(std::move(*entry));
      Unique();
    }
    return checked;
  }

 private:
  // A part that is absent or null is not given and raises no problem. The pointer answered leads
  // into the document.
  const Json* Part(const Json& document, const char* name) {
    const auto found = document.find(name);
    if (found == document.end() || found->is_null()) return nullptr;
    if (found->is_array()) return &*found;
    problems_.Add(std::string("/") + name, "must be an array");
    return nullptr;
  }

  // A text: valid UTF-8 (the parser saw to that), no line break, not too long.
  std::optional<std::u16string> Text(const Json& value, const std::string& pointer) {
    if (!value.is_string()) {
      problems_.Add(pointer, "must be a text");
      return std::nullopt;
    }
    const std::string& bytes = value.get_ref<const std::string&>();
    // Measured in UTF-8 bytes before the conversion, so that an oversized text is not converted at
    // all.
    if (bytes.size() > kMaxValueBytes) {
      problems_.Add(pointer, "is longer than " + std::to_string(kMaxValueBytes >> 20) + " MiB");
      return std::nullopt;
    }
    std::u16string text = Wide(bytes, "a text of the document");
    if (HasLineBreak(text)) {
      problems_.Add(pointer, "cannot hold a line break");
      return std::nullopt;
    }
    return text;
  }

  std::optional<std::u16string> Name(const Json& entry, const std::string& pointer) {
    if (!entry.is_object()) {
      problems_.Add(pointer, "must be an object");
      return std::nullopt;
    }
    const auto found = entry.find("name");
    if (found == entry.end() || found->is_null()) {
      problems_.Add(pointer, "has no \"name\"");
      return std::nullopt;
    }
    std::optional<std::u16string> name = Text(*found, pointer + "/name");
    if (!name) return std::nullopt;
    // Noted before the blank checks, so that an entry refused for its blanks still takes part in
    // Unique's comparison.
    names_.emplace_back(*name, pointer);
    const std::u16string_view blanks = u" \t\v\f";
    if (name->find_first_not_of(blanks) == std::u16string::npos) {
      problems_.Add(pointer + "/name", "must not be empty or blank");
      return std::nullopt;
    }
    // front() and back() need a character; the check above has already turned an empty name away.
    if (blanks.find(name->front()) != std::u16string_view::npos ||
        blanks.find(name->back()) != std::u16string_view::npos) {
      problems_.Add(pointer + "/name", "must not begin or end with a blank");
      return std::nullopt;
    }
    return name;
  }

  // Looks at both fields and the flag even after the first problem, and gives a filter only when
  // all can be used. The texts must be there but may be empty; an absent or null "userdefined"
  // counts as "0".
  std::optional<FilterEntry> Filter(const Json& value, const std::string& pointer) {
    if (!value.is_object()) {
      problems_.Add(pointer, "must be a file filter object with \"description\" and \"extension\"");
      return std::nullopt;
    }
    FilterEntry filter;
    bool usable = true;
    for (const char* field : {"description", "extension"}) {
      const auto found = value.find(field);
      const std::string where = pointer + "/" + field;
      if (found == value.end()) {
        problems_.Add(where, "is missing");
        usable = false;
        continue;
      }
      std::optional<std::u16string> text = Text(*found, where);
      if (!text) {
        usable = false;
        continue;
      }
      (std::string(field) == "description" ? filter.description : filter.extension) =
          std::move(*text);
    }
    if (const auto flag = value.find("userdefined"); flag != value.end() && !flag->is_null()) {
      if (!flag->is_string() || (*flag != "0" && *flag != "1")) {
        problems_.Add(pointer + "/userdefined", "must be \"0\" or \"1\"");
        usable = false;
      } else {
        filter.userDefined = *flag == "1";
      }
    }
    if (!usable) return std::nullopt;
    return filter;
  }

  // The flag is left out: two filters that differ only in userDefined count as the same one.
  static bool SameFilter(const FilterEntry& a, const FilterEntry& b) {
    return SameName(a.description, b.description) && SameName(a.extension, b.extension);
  }

  // Sorts the members of the object into plain attributes, file filters and the default file
  // filter. A member not given leaves its field unset, which keeps "leave it alone" apart from
  // "make it empty". A bad name ends the check of the entry at once.
  std::optional<StoreTypeEntry> StoreType(const Json& json, const std::string& pointer) {
    std::optional<std::u16string> name = Name(json, pointer);
    if (!name) return std::nullopt;
    StoreTypeEntry entry;
    entry.name = std::move(*name);
    entry.pointer = pointer;
    bool usable = true;
    const Json* defaultFilter = nullptr;
    for (const auto& [key, value] : json.items()) {
      if (key == "name") continue;
      // A default file filter of null is none, as export gives it; any other null is a value
      // the driver did not read, and is left alone.
      if (value.is_null() && key == Narrow(kDefaultFilter)) {
        entry.defaultFilter.emplace();
        continue;
      }
      if (value.is_null()) continue;
      const AttributeInfo* attribute =
          FindAttribute(Entity::StoreType, Wide(key, "an attribute name"));
      if (attribute == nullptr) continue;  // an attribute of another version is left alone
      const std::string where = Member(pointer, key);
      if (attribute->name == kFilters) {
        if (!value.is_array()) {
          problems_.Add(where, "must be an array of file filters");
          usable = false;
          continue;
        }
        std::vector<FilterEntry> filters;
        for (std::size_t i = 0; i < value.size(); ++i) {
          std::optional<FilterEntry> filter = Filter(value[i], Element(where, i));
          if (!filter) {
            usable = false;
            continue;
          }
          const bool twice = std::any_of(filters.begin(), filters.end(), [&](const FilterEntry& f) {
            return SameFilter(f, *filter);
          });
          if (twice) {
            problems_.Add(Element(where, i), "is the same file filter as one before it");
            usable = false;
          }
          // Kept even when it repeats an earlier one: usable is false by then, and later filters
          // are still compared with it.
          filters.push_back(std::move(*filter));
        }
        entry.filters = std::move(filters);
        continue;
      }
      if (attribute->name == kDefaultFilter) {
        // Only remembered here, since its check needs entry.filters and the two members may come
        // in either order.
        defaultFilter = &value;
        continue;
      }
      if (attribute->shape == Shape::Relation || attribute->shape == Shape::Bytes)
        continue;  // read only
      AttributeEntry written;
      written.attribute = attribute;
      written.pointer = where;
      if (attribute->shape == Shape::Number) {
        // A number written with a fraction or an exponent, such as 1.0, is parsed as floating
        // point and refused here even when its value is whole.
        if (!value.is_number_integer() || value.get<int64_t>() < INT32_MIN ||
            value.get<int64_t>() > INT32_MAX) {
          problems_.Add(where, "must be a whole number from -2147483648 to 2147483647");
          usable = false;
          continue;
        }
        written.number = value.get<int32_t>();
      } else {
        std::optional<std::u16string> text = Text(value, where);
        if (!text) {
          usable = false;
          continue;
        }
        written.text = std::move(*text);
      }
      entry.attributes.push_back(std::move(written));
    }
    // The value may be a bare filter or an array of at most one; an empty array means the same as
    // null, no default.
    if (defaultFilter != nullptr) {
      const std::string where = pointer + "/defaultfilefilter";
      const Json& value = *defaultFilter;
      if (value.is_array() && value.size() > 1) {
        problems_.Add(where, "must be one file filter at most");
        usable = false;
      } else if (value.is_array() && value.empty()) {
        entry.defaultFilter.emplace();
      } else {
        const Json& one = value.is_array() ? value[0] : value;
        const std::string at = value.is_array() ? Element(where, 0) : where;
        // The tests go from the filter's own fields to its flag and then to the document's list.
        // The last is made only when the document gives that list; otherwise PlanStoreType
        // compares with the configured filters.
        std::optional<FilterEntry> filter = Filter(one, at);
        if (!filter) {
          usable = false;
        } else if (filter->userDefined) {
          problems_.Add(
              at,
              "must be a built-in file filter: a user-defined one never reads back as the default");
          usable = false;
        } else if (entry.filters && std::none_of(entry.filters->begin(), entry.filters->end(),
                                                 [&](const FilterEntry& f) {
                                                   return !f.userDefined && SameFilter(f, *filter);
                                                 })) {
          problems_.Add(at, "must be one of the store type's built-in \"filefilters\"");
          usable = false;
        } else {
          entry.defaultFilter.emplace(std::move(*filter));
        }
      }
    }
    if (!usable) return std::nullopt;
    return entry;
  }

  // Checks one store by itself: whether its store type exists, or may be left out, is decided when
  // the plan is made.
  std::optional<StoreEntry> Store(const Json& json, const std::string& pointer) {
    std::optional<std::u16string> name = Name(json, pointer);
    if (!name) return std::nullopt;
    StoreEntry entry;
    entry.name = std::move(*name);
    entry.pointer = pointer;
    bool usable = true;
    // An absent or null member leaves the field unset and the entry usable. An empty text is a
    // value like any other.
    const auto text = [&](const char* key, std::optional<std::u16string>& into) {
      const auto found = json.find(key);
      if (found == json.end() || found->is_null()) return;
      into = Text(*found, pointer + "/" + key);
      if (!into) usable = false;
    };
    text("parameter", entry.parameter);
    text("protected", entry.protection);
    if (const auto type = json.find("storetype"); type != json.end() && !type->is_null()) {
      const std::string where = pointer + "/storetype";
      if (type->is_array() && type->size() > 1) {
        problems_.Add(where, "must be one store type");
        usable = false;
      } else if (!type->is_array() || !type->empty()) {
        // Both "CSV" and ["CSV"] name the store type CSV, and the pointer of a problem ends in
        // "/0" only for the second form.
        const bool listed = type->is_array();
        entry.storeType = Text(listed ? (*type)[0] : *type, listed ? Element(where, 0) : where);
        if (!entry.storeType) usable = false;
      }
    }
    if (!usable) return std::nullopt;
    return entry;
  }

  // Names the entries of one part after the first of each name, which the driver would take for
  // the same, whatever else is wrong with them.
  void Unique() {
    // Sorting brings equal names side by side, and the stable sort keeps them in document order,
    // so the later entry is the one reported. With one name at "/stores/0", "/stores/3" and
    // "/stores/5", the second is said to repeat the first and the third the second.
    std::stable_sort(names_.begin(), names_.end(), [](const auto& a, const auto& b) {
      return CompareNames(a.first, b.first) < 0;
    });
    for (std::size_t i = 1; i < names_.size(); ++i) {
      if (SameName(names_[i - 1].first, names_[i].first))
        problems_.Add(names_[i].second + "/name", "names the same as " + names_[i - 1].second);
    }
    names_.clear();
  }

  Problems& problems_;
  std::vector<std::pair<std::u16string, std::string>> names_;  // of the part being checked
};

// Both branches stop at most one 64 KiB buffer past the limit, so that an endless input cannot
// fill the memory.
std::string ReadBytes(const std::string& file) {
  std::string bytes;
  if (file == "-") {
    char buffer[1 << 16];
    // The last read usually comes up short and fails, yet has delivered bytes; gcount() keeps the
    // loop going for those, and the next read delivers none and ends it.
    while (std::cin.read(buffer, sizeof buffer) || std::cin.gcount() > 0) {
      bytes.append(buffer, static_cast<std::size_t>(std::cin.gcount()));
      if (bytes.size() > kMaxDocumentBytes) break;
    }
    if (std::cin.bad()) throw Refusal("cannot read the document from standard input");
  } else {
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (error) throw Refusal("cannot read \"" + file + "\": " + error.message());
    // Asked before opening, because on POSIX systems a folder can be opened for reading and fails
    // only when it is read.
    if (fs::is_directory(status)) throw Refusal("cannot read \"" + file + "\": it is a folder");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw Refusal("cannot read \"" + file + "\"");
    char buffer[1 << 16];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
      bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
      if (bytes.size() > kMaxDocumentBytes) break;
    }
    if (in.bad()) throw Refusal("cannot read \"" + file + "\"");
  }
  if (bytes.size() > kMaxDocumentBytes)
    throw Refusal("\"" + file + "\" is larger than " + std::to_string(kMaxDocumentBytes >> 20) +
                  " MiB, more than import reads");
  return bytes;
}

}  // namespace

// Problems past kMaxProblems are dropped but still counted, which is why empty() goes by count_
// and not by the list.
void Problems::Add(std::string pointer, std::string message) {
  if (listed_.size() < kMaxProblems) listed_.push_back({std::move(pointer), std::move(message)});
  ++count_;
}

// With 23 problems and a limit of 20, the message lists 20 and ends in "and 3 more".
void Problems::ThrowIfAny(const std::string& file, const std::string& what) const {
  if (empty()) return;
  std::string text = "\"" + file + "\" " + what + " (" + std::to_string(count_) +
                     (count_ == 1 ? " problem" : " problems") + "); nothing was changed";
  for (const Problem& problem : listed_)
    text += "\n  " + (problem.pointer.empty() ? std::string("the document") : problem.pointer) +
            ": " + problem.message;
  if (count_ > listed_.size())
    text += "\n  and " + std::to_string(count_ - listed_.size()) + " more";
  throw DocumentRefused(text, listed_);
}

// Works in two stages that share one Problems. The first ThrowIfAny ends a document that did not
// parse, so the Checker sees only a complete one and its count starts from zero.
ImportDocument CheckImportDocument(const std::string& bytes, const std::string& file) {
  Json document;
  Problems problems;
  try {
    // The parser builds what it reads without a limit of its own on nesting: a document nested
    // deeper than any configuration is refused as it is read.
    document = Json::parse(bytes, [](int depth, Json::parse_event_t, Json&) {
      // The exception leaves parse() at once, so the rest of a document nested too deeply is not
      // read.
      if (depth > kMaxDocumentDepth) throw TooDeep{};
      return true;
    });
  } catch (const TooDeep&) {
    problems.Add("", "nests arrays and objects deeper than " + std::to_string(kMaxDocumentDepth) +
                         " levels");
  } catch (const Json::exception& e) {
    problems.Add("", ParseMessage(e.what()));
  }
  problems.ThrowIfAny(file, "is not a JSON document");
  ImportDocument checked = Checker(problems).Check(document);
  problems.ThrowIfAny(file, "is not a configuration document");
  return checked;
}

ImportDocument ReadImportDocument(const std::string& file) {
  return CheckImportDocument(ReadBytes(file), file);
}

}  // namespace zolcfg
