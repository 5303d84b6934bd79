// Reader and writer of tagged parameter strings: flat sequences of elements "<name>text</name>".
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "support/string_base.h"

// A table of elements read from, or written as, a tagged parameter string. This is not an XML
// parser: there is no escaping, no declaration, no comments and no nesting. The text of an element
// may itself be a tagged parameter string, read by another ToXMLStream. Reading never fails on
// malformed input: it stops silently and keeps what it has read. Element names are compared code
// unit by code unit (case-sensitive); attribute names after folding ASCII letters to lower case.
class ToXMLStream {
 public:
  using String = orv::plinth::StringBase;

  // Exact order of element names: unsigned 16-bit code units, a proper prefix first.
  struct NameLess {
    using is_transparent = void;
    bool operator()(std::u16string_view a, std::u16string_view b) const noexcept { return a < b; }
    bool operator()(const String& a, const String& b) const noexcept { return a.view() < b.view(); }
    bool operator()(const String& a, std::u16string_view b) const noexcept { return a.view() < b; }
    bool operator()(std::u16string_view a, const String& b) const noexcept { return a < b.view(); }
  };
  // Order of attribute names with ASCII 'A'-'Z' folded to lower case; nothing else folds.
  struct AttributeNameLess {
    bool operator()(const String& a, const String& b) const noexcept;
  };

  using AttributeTable = std::map<String, String, AttributeNameLess>;
  struct Entry {
    String text;
    // Absent unless the element's opening tag carried attribute text.
    std::unique_ptr<AttributeTable> attributes;
  };
  using ElementTable = std::map<String, Entry, NameLess>;

  // An empty table; the cursor is at the end.
  ToXMLStream();
  // An empty table, then SetText(text).
  explicit ToXMLStream(std::u16string_view text);
  explicit ToXMLStream(const String& text) : ToXMLStream(text.view()) {}
  explicit ToXMLStream(const char16_t* text);
  ToXMLStream(const ToXMLStream&) = delete;
  ToXMLStream& operator=(const ToXMLStream&) = delete;

  // Adds the elements of `text` to the table without clearing it; the cursor does not move.
  // Returns false only when a non-empty text has no '<', no '>', or a '>' before its first '<'
  // (nothing is added then); true otherwise, also when reading stopped early at malformed input.
  virtual bool Parse(std::u16string_view text);
  // Clear, Parse(text), cursor to the first element; answers what Parse answered.
  virtual bool SetText(std::u16string_view text);
  virtual ~ToXMLStream();

  bool Parse(const String& text) { return Parse(text.view()); }
  bool SetText(const String& text) { return SetText(text.view()); }
  // A null pointer is the empty text (here and in the constructor).
  bool Parse(const char16_t* text);
  bool SetText(const char16_t* text);

  // Empties the table and its attribute tables; the cursor goes to the end.
  void Clear() noexcept;
  // Whether an element of exactly that name is in the table.
  bool Has(std::u16string_view name) const;
  // The element's text; the empty string when there is no such element.
  String Get(std::u16string_view name) const;
  // The name at the cursor, after which the cursor moves one element on; the empty string once the
  // cursor is at the end.
  String NextName();
  // Inserts an element; a non-empty attribute text is read into its attribute table (an attribute
  // named again replaces the earlier value). If the name is in the table already, the table stays
  // as it was: the first element of a name wins. Always answers true.
  bool Add(std::u16string_view name, std::u16string_view text,
           std::u16string_view attributeText = {});
  // The table written out in name order: "<name" [" " attributes] ">" text "</name>" per element,
  // each attribute as name="value" in attribute order, separated by single spaces. Nothing is
  // escaped; an empty table gives the empty string.
  String ToString() const;
  // Appends one element without attributes to `out` as ToString writes it: "<name>text</name>".
  // Lets a caller write a small fixed set of elements, in name order, without building a table.
  static void AppendElement(std::u16string& out, std::u16string_view name,
                            std::u16string_view text);

  // The table as read, for callers that need the attribute tables.
  const ElementTable& Elements() const noexcept { return elements_; }

 private:
  ElementTable elements_;
  ElementTable::const_iterator cursor_;
};
