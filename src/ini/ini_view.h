// What a reader asks of one INI file, whether it is the file as parsed or a file being edited in
// a transaction.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zol::ini {

// The caller's section and key lose leading and trailing spaces and then match without regard to
// case; the first section of a name is the one that counts, and in it the first key.
class IniView {
 public:
  // A key of a section name under some comparison of names: equal keys, equal names.
  using NameKey = std::string (*)(std::u16string_view name);

  virtual ~IniView() = default;

  // The value of the key, trimmed, one pair of enclosing quotes removed; nothing when absent.
  virtual std::optional<std::u16string> Value(std::u16string_view section,
                                              std::u16string_view key) const = 0;
  // Every non-empty section name in file order, duplicates repeated.
  virtual std::vector<std::u16string> SectionNames() const = 0;
  // The lines of the section: key lines as key=value (trimmed, quotes kept), other lines trimmed,
  // comments and blank lines left out. Nothing when the section is absent.
  virtual std::optional<std::vector<std::u16string>> SectionLines(
      std::u16string_view section) const = 0;
  virtual bool HasSection(std::u16string_view section) const = 0;
  // The name of the section as the file spells it (the first section of that name); nothing when
  // the section is absent.
  virtual std::optional<std::u16string> SectionName(std::u16string_view section) const = 0;
  // Whether a non-empty section name has the key `key` under `keyOf`. The view keeps the keys of
  // its names once made for one `keyOf` (a new one makes them anew), so that a question costs one
  // look-up however many sections there are. Throws what `keyOf` throws.
  virtual bool HasSectionKeyed(const std::string& key, NameKey keyOf) const = 0;
};

}  // namespace zol::ini
