// A configuration document for import, read and checked into typed values before anything is
// compared or written.
//
// The document is the one `export` prints: {"storetypes": [...], "stores": [...]}. Every part that
// import uses is checked here; a document with problems is refused whole, each problem named by
// the JSON pointer of the value it is about.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "attributes.h"
#include "json_values.h"
#include "refusal.h"

namespace zolcfg {

// The largest document read, and the longest text a value may hold.
inline constexpr std::size_t kMaxDocumentBytes = std::size_t{1} << 30;
inline constexpr std::size_t kMaxValueBytes = std::size_t{16} << 20;
// How deeply arrays and objects may nest.
inline constexpr int kMaxDocumentDepth = 64;
// Problems listed at the most; more are counted.
inline constexpr std::size_t kMaxProblems = 20;

// One problem: where it is, and what is wrong there.
struct Problem {
  std::string pointer;  // JSON pointer ("" for the whole document)
  std::string message;
};

// A document refused for its problems: the message lists them, problems() holds the listed ones.
class DocumentRefused : public Refusal {
 public:
  DocumentRefused(const std::string& message, std::vector<Problem> problems)
      : Refusal(message), problems_(std::move(problems)) {}
  const std::vector<Problem>& problems() const noexcept { return problems_; }

 private:
  std::vector<Problem> problems_;
};

// A file filter as the document gives it.
struct FilterEntry {
  std::u16string description;
  std::u16string extension;
  bool userDefined = false;
};

// One attribute value: a text, or a number for the number-shaped attributes.
struct AttributeEntry {
  const AttributeInfo* attribute = nullptr;
  std::u16string text;
  int32_t number = 0;
  std::string pointer;
};

struct StoreTypeEntry {
  std::u16string name;
  std::string pointer;
  std::vector<AttributeEntry> attributes;  // those the document gives (not null), known to zolcfg
  std::optional<std::vector<FilterEntry>> filters;
  // Absent: left as it is; an empty optional inside: cleared.
  std::optional<std::optional<FilterEntry>> defaultFilter;
};

struct StoreEntry {
  std::u16string name;
  std::string pointer;
  std::optional<std::u16string> storeType;  // absent, null or an empty list: not given
  std::optional<std::u16string> parameter;
  std::optional<std::u16string> protection;
};

struct ImportDocument {
  std::vector<StoreTypeEntry> storeTypes;
  std::vector<StoreEntry> stores;
};

// The problems of a document, gathered by every check.
class Problems {
 public:
  void Add(std::string pointer, std::string message);
  bool empty() const noexcept { return count_ == 0; }
  std::size_t count() const noexcept { return count_; }
  const std::vector<Problem>& listed() const noexcept { return listed_; }
  // Throws DocumentRefused naming `file` with every listed problem on a line of its own, when
  // there are any; `what` says what the document is not.
  void ThrowIfAny(const std::string& file, const std::string& what) const;

 private:
  std::vector<Problem> listed_;
  std::size_t count_ = 0;
};

// Reads the document in `file` ("-": standard input) and checks its shape: an object; arrays of
// entries with a usable name each (a text, not blank, without blanks at the ends or line breaks),
// no name twice by the driver's matching; every known attribute of the type it must have (texts
// without line breaks and at most kMaxValueBytes, "refcount" a 32-bit number, file filters with
// description and extension texts and "userdefined" "0" or "1", the default file filter one of
// the store type's filters when the document lists them, a store's store type one name). Throws
// Refusal with every problem when the document cannot be read, is not JSON, or has problems.
ImportDocument ReadImportDocument(const std::string& file);

// The document's bytes checked as above (for `file`'s messages).
ImportDocument CheckImportDocument(const std::string& bytes, const std::string& file);

}  // namespace zolcfg
