#include "catalog.h"

#include <algorithm>

#include "names.h"
#include "refusal.h"

namespace zolcfg {

namespace {

constexpr std::u16string_view kName = u"name";
constexpr std::u16string_view kFilterFields[] = {u"description", u"extension", u"userdefined"};

// A value without texts and an empty text both come out as an empty string.
std::u16string FirstText(const Value& value) {
  return value.texts.empty() ? std::u16string() : value.texts.front();
}

// Relations to store types and stores list names in name order, whatever order the driver keeps
// its instances in; file filters keep the order of the store type's filter texts.
void SortNames(std::vector<Related>& related) {
  const auto isName = [](const Related& one) {
    return std::holds_alternative<std::u16string>(one);
  };
  if (!std::all_of(related.begin(), related.end(), isName)) return;
  std::sort(related.begin(), related.end(), [](const Related& a, const Related& b) {
    return CompareNames(std::get<std::u16string>(a), std::get<std::u16string>(b)) < 0;
  });
}

}  // namespace

Handle Catalog::Manager() {
  std::vector<Handle> managers = session_.List(Entity::Manager);
  if (managers.empty()) throw Refusal("the driver lists no data store manager");
  return std::move(managers.front());
}

std::u16string Catalog::NameOf(const Handle& handle) {
  return FirstText(session_.Get(handle, kName));
}

std::vector<std::pair<std::u16string, Handle>> Catalog::StoreTypes() {
  std::vector<std::pair<std::u16string, Handle>> named;
  for (Handle& handle : session_.List(Entity::StoreType)) {
    std::u16string name = NameOf(handle);
    named.emplace_back(std::move(name), std::move(handle));
  }
  // Stable, so names that compare equal keep the order in which the driver listed them.
  std::stable_sort(named.begin(), named.end(),
                   [](const auto& a, const auto& b) { return CompareNames(a.first, b.first) < 0; });
  return named;
}

Handle Catalog::StoreType(std::u16string_view name) {
  for (Handle& handle : session_.List(Entity::StoreType)) {
    if (SameName(NameOf(handle), name)) return std::move(handle);
  }
  throw NotFound("no store type named " + Quoted(name), 0, "zolcfg list storetypes shows them");
}

Handle Catalog::Store(std::u16string_view name) {
  for (Handle& handle : session_.List(Entity::Store)) {
    if (SameName(NameOf(handle), name)) return std::move(handle);
  }
  throw NotFound("no store named " + Quoted(name), 0, "zolcfg list stores shows them");
}

std::vector<std::pair<FilterFields, Handle>> Catalog::Filters(const Handle& storeType) {
  std::vector<std::pair<FilterFields, Handle>> filters;
  for (Handle& handle : session_.Get(storeType, u"filefilters").handles) {
    Related shown = Reference(handle);
    // The driver lists file filters here, so each is shown by its fields.
    FilterFields fields = std::holds_alternative<FilterFields>(shown)
                              ? std::get<FilterFields>(std::move(shown))
                              : FilterFields{};
    filters.emplace_back(std::move(fields), std::move(handle));
  }
  return filters;
}

Handle Catalog::Filter(const Handle& storeType, std::u16string_view storeTypeName,
                       std::u16string_view extension,
                       std::optional<std::u16string_view> description) {
  for (auto& [shown, handle] : Filters(storeType)) {
    if (SameName(shown.extension.value_or(std::u16string()), extension) &&
        (!description || SameName(shown.description.value_or(std::u16string()), *description)))
      return std::move(handle);
  }
  throw NotFound("store type " + Quoted(storeTypeName) + " has no file filter " +
                     Quoted(extension) +
                     (description ? " described " + Quoted(*description) : std::string()),
                 0, "zolcfg list filters " + Narrow(storeTypeName) + " shows them");
}

Related Catalog::Reference(const Handle& handle) {
  const auto found = known_.find(handle.instance());
  if (found != known_.end()) return found->second;
  Related shown;
  if (handle.EntityName() == EntityName(Entity::Filter)) {
    std::vector<int32_t> refused;
    std::vector<Value> values = session_.GetAll(handle, kFilterFields, refused);
    std::optional<std::u16string> fields[std::size(kFilterFields)];
    for (std::size_t i = 0; i < values.size() && i < std::size(kFilterFields); ++i) {
      if (refused[i] == 0) fields[i] = FirstText(values[i]);
    }
    shown = FilterFields{std::move(fields[0]), std::move(fields[1]), std::move(fields[2])};
  } else {
    shown = NameOf(handle);
  }
  known_.emplace(handle.instance(), shown);
  return shown;
}

AttributeValue Catalog::Shown(Value value, const AttributeInfo& attribute) {
  switch (attribute.shape) {
    case Shape::Number:
      if (value.kind == Value::Kind::Number) return value.number;
      return std::monostate();
    case Shape::Bytes:
      return IconSize{value.bytes.size()};
    case Shape::Relation: {
      std::vector<Related> related;
      for (const Handle& target : value.handles) related.push_back(Reference(target));
      if (attribute.toOne) {
        if (related.empty()) return std::monostate();
        return AttributeValue(std::in_place_type<Related>, std::move(related.front()));
      }
      SortNames(related);
      return related;
    }
    case Shape::Text:
      break;
  }
  if (value.texts.size() > 1) return std::move(value.texts);
  return FirstText(value);
}

AttributeValue Catalog::Read(const Handle& handle, const AttributeInfo& attribute) {
  return Shown(session_.Get(handle, attribute.name), attribute);
}

std::vector<Reading> Catalog::ReadAll(const Handle& handle, Entity entity,
                                      std::span<const std::u16string_view> skipped) {
  std::vector<const AttributeInfo*> wanted;
  std::vector<std::u16string_view> names;
  for (const AttributeInfo& attribute : AttributesOf(entity)) {
    if (std::find(skipped.begin(), skipped.end(), attribute.name) != skipped.end()) continue;
    wanted.push_back(&attribute);
    names.push_back(attribute.name);
  }
  std::vector<int32_t> refused;
  std::vector<Value> values = session_.GetAll(handle, names, refused);
  std::vector<Reading> readings(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    readings[i].attribute = wanted[i];
    readings[i].refused = refused[i];
    if (refused[i] == 0) readings[i].value = Shown(std::move(values[i]), *wanted[i]);
  }
  return readings;
}

}  // namespace zolcfg
