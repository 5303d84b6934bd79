// The configuration as objects: instances found by name and described attribute by attribute,
// as typed values (texts, numbers, the icon's size, relations as names or file filters).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "attributes.h"
#include "session.h"

namespace zolcfg {

// A file filter as a relation shows it: each field as the driver reads it, none when it refused.
struct FilterFields {
  std::optional<std::u16string> description;
  std::optional<std::u16string> extension;
  std::optional<std::u16string> userDefined;
};

// A related instance as a relation shows it: a file filter by its fields, anything else by name.
using Related = std::variant<std::u16string, FilterFields>;

// The icon, shown by its size.
struct IconSize {
  std::size_t bytes = 0;
};

// The value of one attribute: none (refused, not a number, no related instance), one text,
// several texts, a number, the icon's size, the one related instance of a relation to one, or
// the related instances of any other relation.
using AttributeValue = std::variant<std::monostate, std::u16string, std::vector<std::u16string>,
                                    int64_t, IconSize, Related, std::vector<Related>>;

// One attribute as read: its value (none when the driver refused it) and the refusal.
struct Reading {
  const AttributeInfo* attribute = nullptr;
  AttributeValue value;
  int32_t refused = 0;
};

class Catalog {
 public:
  explicit Catalog(Session& session) : session_(session) {}

  Session& session() noexcept { return session_; }

  // The data store manager.
  Handle Manager();
  // Every store type with its name, sorted by name the way the driver compares names.
  std::vector<std::pair<std::u16string, Handle>> StoreTypes();
  // The store type or store of that name (letter case ignored, as the driver does); throws
  // Refusal naming the way to list the names when there is none.
  Handle StoreType(std::u16string_view name);
  Handle Store(std::u16string_view name);
  // Makes the driver build the file filters of every store type at once. Reading many store
  // types' filters one store type after another then finds them built: the driver checks a handle
  // fastest among instances it built together.
  void PrepareFilters() { session_.List(Entity::Filter); }
  // The file filters of the store type, built-in first, each with its description, extension
  // and user-defined flag.
  std::vector<std::pair<FilterFields, Handle>> Filters(const Handle& storeType);
  // The store type's file filter with that extension (and description, when given), letter case
  // ignored; throws Refusal when there is none.
  Handle Filter(const Handle& storeType, std::u16string_view storeTypeName,
                std::u16string_view extension, std::optional<std::u16string_view> description);

  // The value of one attribute: a text (several texts when the driver gives more than one), a
  // number (none when the driver gives no number), the icon's size; for a relation to one
  // instance that one (none when there is none), for any other relation the related instances,
  // names in name order. Throws DriverStatus when the driver refuses.
  AttributeValue Read(const Handle& handle, const AttributeInfo& attribute);
  // Every attribute of the entity, except those in `skipped`, read in one request list.
  std::vector<Reading> ReadAll(const Handle& handle, Entity entity,
                               std::span<const std::u16string_view> skipped = {});
  // A related instance as a relation shows it: a file filter as an object, anything else by name.
  Related Reference(const Handle& handle);
  // Remembers how an instance is shown in relations, so that it is not read again.
  void Remember(const Handle& handle, Related shown) {
    known_[handle.instance()] = std::move(shown);
  }
  // Forgets what was remembered (instances may have gone).
  void Forget() { known_.clear(); }

 private:
  AttributeValue Shown(Value value, const AttributeInfo& attribute);
  std::u16string NameOf(const Handle& handle);

  Session& session_;
  std::unordered_map<const void*, Related> known_;
};

}  // namespace zolcfg
