// The configuration as objects: instances found by name and described attribute by attribute,
// as JSON values (texts UTF-8, relations as names or file-filter objects).
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "attributes.h"
#include "session.h"

namespace zolcfg {

using Json = nlohmann::ordered_json;

// One attribute as read: its JSON value (null when the driver refused it) and the refusal.
struct Reading {
  const AttributeInfo* attribute = nullptr;
  Json value;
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
  std::vector<std::pair<Json, Handle>> Filters(const Handle& storeType);
  // The store type's file filter with that extension (and description, when given), letter case
  // ignored; throws Refusal when there is none.
  Handle Filter(const Handle& storeType, std::u16string_view storeTypeName,
                std::u16string_view extension, std::optional<std::u16string_view> description);

  // The value of one attribute as JSON: a text, a number, {"size": bytes} for the icon; for a
  // relation to one instance that one (null when there is none), for any other relation an array.
  // Throws DriverStatus when the driver refuses.
  Json Read(const Handle& handle, const AttributeInfo& attribute);
  // Every attribute of the entity, except those in `skipped`, read in one request list.
  std::vector<Reading> ReadAll(const Handle& handle, Entity entity,
                               std::span<const std::u16string_view> skipped = {});
  // A related instance as a relation shows it: a file filter as an object, anything else by name.
  Json Reference(const Handle& handle);
  // Remembers how an instance is shown in relations, so that it is not read again.
  void Remember(const Handle& handle, Json shown) { known_[handle.instance()] = std::move(shown); }
  // Forgets what was remembered (instances may have gone).
  void Forget() { known_.clear(); }

 private:
  Json Shown(Value value, const AttributeInfo& attribute);
  std::u16string NameOf(const Handle& handle);

  Session& session_;
  std::unordered_map<const void*, Json> known_;
};

// The text of a JSON string value as UTF-16 (empty for anything else).
std::u16string TextOf(const Json& value);

}  // namespace zolcfg
