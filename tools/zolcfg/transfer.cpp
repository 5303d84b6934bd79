#include "transfer.h"

#include <zol/status.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <unordered_map>

#include "names.h"
#include "refusal.h"
#include "render.h"

namespace zolcfg {

namespace {

constexpr std::u16string_view kNotExported[] = {u"icon", u"storedefinitions"};

// The store-type attributes import writes, in this order: the plug-in and its parameterization
// first, since the version and type of a script-based store type follow from them, and the
// protection last.
constexpr std::u16string_view kImported[] = {
    u"name",
    u"filepath",
    u"easypluginparam",
    u"version",
    u"description",
    u"alias",
    u"defaultconfiguration",
    u"iconfile",
    u"helpfile",
    u"helpid",
    u"guifilepath",
    u"guiprogid",
    u"guiclsid",
    u"exportsupported",
    u"caching",
    u"filtercasesensitive",
    u"system",
    u"editmode",
    u"refcount",
    u"model",
    u"protected",
};
constexpr std::u16string_view kImportedOfStores[] = {u"name", u"parameter", u"protected"};

// Named instances sorted by name, found by binary search in the driver's order of names.
using Named = std::vector<std::pair<std::u16string, Handle>>;

Handle* FindNamed(Named& named, std::u16string_view name) {
  const auto found = std::lower_bound(
      named.begin(), named.end(), name,
      [](const auto& entry, std::u16string_view n) { return CompareNames(entry.first, n) < 0; });
  return found != named.end() && SameName(found->first, name) ? &found->second : nullptr;
}

Named Stores(Catalog& catalog) {
  Named named;
  for (Handle& handle : catalog.session().List(Entity::Store)) {
    std::u16string name = TextOf(catalog.Read(handle, {u"name", Shape::Text}));
    named.emplace_back(std::move(name), std::move(handle));
  }
  std::stable_sort(named.begin(), named.end(),
                   [](const auto& a, const auto& b) { return CompareNames(a.first, b.first) < 0; });
  return named;
}

Json ReadDocument(const std::string& file) {
  std::string text;
  if (file == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw Refusal("cannot read \"" + file + "\"");
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) throw Refusal("cannot read \"" + file + "\"");
  }
  try {
    return Json::parse(text);
  } catch (const Json::exception& e) {
    throw Refusal("\"" + file + "\" is not a JSON document: " + e.what());
  }
}

// The shape every part of the document must have before anything is written.
class DocumentCheck {
 public:
  explicit DocumentCheck(std::string file) : file_(std::move(file)) {}

  void Check(const Json& document) {
    Require(document.is_object(), "the document is no object");
    for (const char* part : {"storetypes", "stores"}) {
      if (!document.contains(part)) continue;
      Require(document[part].is_array(), std::string("\"") + part + "\" is no array");
      std::vector<std::u16string> names;
      for (const Json& entry : document[part]) {
        Require(entry.is_object() && entry.contains("name") && entry["name"].is_string(),
                std::string("an entry of \"") + part + "\" has no name");
        names.push_back(TextOf(entry["name"]));
        CheckEntry(entry, std::string(part) == "storetypes" ? Entity::StoreType : Entity::Store);
      }
      std::sort(names.begin(), names.end(),
                [](const auto& a, const auto& b) { return CompareNames(a, b) < 0; });
      const auto twice = std::adjacent_find(names.begin(), names.end(), SameName);
      Require(twice == names.end(), std::string("\"") + part + "\" holds " +
                                        Quoted(twice == names.end() ? u"" : *twice) + " twice");
    }
  }

 private:
  void Require(bool ok, const std::string& what) const {
    if (!ok) throw Refusal("\"" + file_ + "\" is not a configuration document: " + what);
  }

  void CheckEntry(const Json& entry, Entity entity) const {
    const std::string name = entry["name"].get<std::string>();
    for (const auto& [key, value] : entry.items()) {
      if (value.is_null()) continue;
      const AttributeInfo* attribute = FindAttribute(entity, Wide(key, "an attribute name"));
      if (attribute == nullptr) continue;  // an attribute of another version is left alone
      const std::string where = key + " of \"" + name + "\"";
      switch (attribute->shape) {
        case Shape::Text:
          Require(value.is_string(), where + " is no text");
          TextOf(value);  // refuses text that is not UTF-8 before anything is written
          break;
        case Shape::Number:
          Require(value.is_number_integer() && value.get<int64_t>() >= INT32_MIN &&
                      value.get<int64_t>() <= INT32_MAX,
                  where + " is no 32-bit number");
          break;
        case Shape::Relation:
          // A relation to one file filter is that filter's object, to many a list of them.
          Require(value.is_array() || value.is_string() || value.is_object(), where + " is no list");
          if (attribute->name == u"filefilters" || attribute->name == u"defaultfilefilter") {
            for (const Json& filter : value.is_object() ? Json::array({value}) : value) {
              Require(filter.is_object() && filter.value("description", Json()).is_string() &&
                          filter.value("extension", Json()).is_string(),
                      where + " holds a file filter without description or extension");
            }
          }
          break;
        case Shape::Bytes:
          break;
      }
    }
  }

  std::string file_;
};

bool SameFilter(const Json& a, const Json& b) {
  return SameName(TextOf(a["description"]), TextOf(b["description"])) &&
         SameName(TextOf(a["extension"]), TextOf(b["extension"])) &&
         a.value("userdefined", "0") == b.value("userdefined", "0");
}

// One store type's file filters that the document holds and the configuration lacks.
std::vector<Json> MissingFilters(const Json& wanted,
                                 const std::vector<std::pair<Json, Handle>>& current) {
  std::vector<Json> missing;
  if (!wanted.is_array()) return missing;
  for (const Json& filter : wanted) {
    const bool there = std::any_of(current.begin(), current.end(),
                                   [&](const auto& c) { return SameFilter(c.first, filter); });
    if (!there) missing.push_back(filter);
  }
  return missing;
}

class Importer {
 public:
  Importer(Context& context, bool prune)
      : context_(context), catalog_(context.catalog), prune_(prune) {}

  void Run(const Json& document) {
    const Json none = Json::array();
    const Json& storeTypes = document.contains("storetypes") ? document["storetypes"] : none;
    const Json& stores = document.contains("stores") ? document["stores"] : none;
    Named current = catalog_.StoreTypes();
    CheckEnvironment(storeTypes, current);
    if (prune_) Prune(storeTypes, stores, current);
    for (const Json& wanted : storeTypes) ImportStoreType(wanted, current);
    catalog_.Forget();
    current = catalog_.StoreTypes();
    Named currentStores = Stores(catalog_);
    for (const Json& wanted : stores) ImportStore(wanted, current, currentStores);
  }

 private:
  template <class Step>
  void Ask(const std::string& what, Step&& step, const std::string& wayOut = {}) {
    try {
      step();
    } catch (const DriverStatus& failed) {
      throw Refusal("importing: " + what + " was refused", failed.status, wayOut);
    }
  }

  // Without the environment flag nothing is written when the document needs store types or file
  // filters created, or store types deleted.
  void CheckEnvironment(const Json& storeTypes, Named& current) {
    if (context_.env) return;
    std::vector<std::u16string> wantedNames;
    for (const Json& wanted : storeTypes) {
      const std::u16string name = TextOf(wanted["name"]);
      wantedNames.push_back(name);
      Handle* existing = FindNamed(current, name);
      if (existing == nullptr)
        throw Refusal("importing needs store type " + Quoted(name) + " created",
                      DataCache::ErrNotAllowed, "creating store types needs --env");
      if (!wanted.contains("filefilters")) continue;
      const std::vector<Json> missing =
          MissingFilters(wanted["filefilters"], catalog_.Filters(*existing));
      if (!missing.empty())
        throw Refusal("importing needs file filter " +
                          Quoted(TextOf(missing.front()["extension"])) + " of store type " +
                          Quoted(name) + " created",
                      DataCache::ErrNotAllowed, "creating file filters needs --env");
    }
    if (!prune_) return;
    for (const auto& entry : current) {
      const std::u16string& name = entry.first;
      const bool kept = std::any_of(wantedNames.begin(), wantedNames.end(),
                                    [&](const auto& n) { return SameName(n, name); });
      if (!kept)
        throw Refusal("importing with --prune needs store type " + Quoted(name) + " deleted",
                      DataCache::ErrNotAllowed, "deleting store types needs --env");
    }
  }

  void Prune(const Json& storeTypes, const Json& stores, Named& current) {
    auto inDocument = [](const Json& entries, std::u16string_view name) {
      return std::any_of(entries.begin(), entries.end(),
                         [&](const Json& e) { return SameName(TextOf(e["name"]), name); });
    };
    for (auto& [storeName, storeHandle] : Stores(catalog_)) {
      const Handle& handle = storeHandle;
      if (!inDocument(stores, storeName))
        Ask("deleting store " + Quoted(storeName), [&] { catalog_.session().Delete(handle); });
    }
    for (auto& [typeName, typeHandle] : current) {
      const Handle& handle = typeHandle;
      if (!inDocument(storeTypes, typeName))
        Ask("deleting store type " + Quoted(typeName), [&] { catalog_.session().Delete(handle); });
    }
    catalog_.Forget();
    current = catalog_.StoreTypes();
  }

  // Writes the attribute when the document holds a value for it that differs from the current one.
  void Update(const Handle& handle, Entity entity, std::u16string_view attributeName,
              const Json& wanted, const std::string& label) {
    const std::string key = Narrow(attributeName);
    if (!wanted.contains(key) || wanted[key].is_null()) return;
    const AttributeInfo* attribute = FindAttribute(entity, attributeName);
    const Json& value = wanted[key];
    Json current;
    try {
      current = catalog_.Read(handle, *attribute);
    } catch (const DriverStatus&) {
      // An attribute the driver does not read is written all the same.
    }
    if (current == value) return;
    InitialValue write;
    write.attribute = std::u16string(attributeName);
    if (attribute->shape == Shape::Number) {
      write.kind = Value::Kind::Number;
      write.number = value.get<int32_t>();
    } else {
      write.text = TextOf(value);
    }
    Ask(
        "setting " + key + " of " + label, [&] { catalog_.session().Set(handle, write); },
        HasLineBreak(write.text) ? "values cannot hold line breaks" : "");
  }

  void ImportStoreType(const Json& wanted, Named& current) {
    Session& session = catalog_.session();
    const std::u16string name = TextOf(wanted["name"]);
    const std::string label = "store type " + Quoted(name);
    Handle created;
    Handle* handle = FindNamed(current, name);
    if (handle == nullptr) {
      InitialValue nameValue, plugIn;
      nameValue.attribute = u"name";
      nameValue.text = name;
      plugIn.attribute = u"filepath";
      plugIn.text = TextOf(wanted.value("filepath", Json("")));
      Ask(
          "creating " + label,
          [&] {
            created = session.Create(Entity::StoreType, {nameValue, plugIn});
          },
          HasLineBreak(name) ? "names cannot hold line breaks" : "");
      handle = &created;
    }
    for (std::u16string_view attribute : kImported)
      Update(*handle, Entity::StoreType, attribute, wanted, label);
    if (wanted.contains("filefilters") && wanted["filefilters"].is_array())
      ImportFilters(*handle, wanted, label);
    if (wanted.contains("defaultfilefilter"))
      ImportDefaultFilter(*handle, wanted["defaultfilefilter"], label);
  }

  void ImportFilters(const Handle& storeType, const Json& wanted, const std::string& label) {
    Session& session = catalog_.session();
    const Json& filters = wanted["filefilters"];
    if (prune_) {
      for (auto& filter : catalog_.Filters(storeType)) {
        const Json& shown = filter.first;
        const Handle& handle = filter.second;
        const bool kept = std::any_of(filters.begin(), filters.end(),
                                      [&](const Json& f) { return SameFilter(shown, f); });
        if (!kept)
          Ask("deleting file filter " + Quoted(TextOf(shown["extension"])) + " of " + label,
              [&] { session.Delete(handle); });
      }
      catalog_.Forget();
    }
    for (const Json& filter : MissingFilters(filters, catalog_.Filters(storeType))) {
      std::vector<InitialValue> values(3);
      values[0].attribute = u"storetype";
      values[0].kind = Value::Kind::Handles;
      values[0].handles.push_back(storeType.get());
      values[1].attribute = u"extension";
      values[1].text = TextOf(filter["extension"]);
      values[2].attribute = u"description";
      values[2].text = TextOf(filter["description"]);
      if (filter.value("userdefined", "0") == "1") {
        values.emplace_back();
        values.back().attribute = u"userdefined";
        values.back().text = u"1";
      }
      Ask("creating file filter " + Quoted(values[1].text) + " of " + label,
          [&] { session.Create(Entity::Filter, values); });
    }
  }

  void ImportDefaultFilter(const Handle& storeType, const Json& wanted, const std::string& label) {
    static constexpr AttributeInfo kDefault = {u"defaultfilefilter", Shape::Relation};
    Json current;
    try {
      current = catalog_.Read(storeType, kDefault);
    } catch (const DriverStatus&) {
    }
    // No default file filter is null, or an empty list in the documents of earlier versions.
    const Json wantedList = wanted.is_array()  ? wanted
                            : wanted.is_null() ? Json::array()
                                               : Json::array({wanted});
    if (current.is_array() && current.size() == wantedList.size() &&
        (current.empty() || SameFilter(current[0], wantedList[0])))
      return;
    Session& session = catalog_.session();
    if (wantedList.empty()) {
      Ask("clearing the default file filter of " + label,
          [&] { session.SetChannelLength(storeType, kDefault.name, 0); });
      return;
    }
    for (auto& [shown, handle] : catalog_.Filters(storeType)) {
      if (!SameName(TextOf(shown["description"]), TextOf(wantedList[0]["description"])) ||
          !SameName(TextOf(shown["extension"]), TextOf(wantedList[0]["extension"])))
        continue;
      InitialValue write;
      write.attribute = std::u16string(kDefault.name);
      write.kind = Value::Kind::Handles;
      write.handles.push_back(handle.get());
      Ask("setting the default file filter of " + label, [&] { session.Set(storeType, write); });
      return;
    }
    throw Refusal("importing: the default file filter " +
                  Quoted(TextOf(wantedList[0]["extension"])) + " of " + label +
                  " is none of its file filters");
  }

  void ImportStore(const Json& wanted, Named& storeTypes, Named& stores) {
    const std::u16string name = TextOf(wanted["name"]);
    const std::string label = "store " + Quoted(name);
    const Json& type = wanted.value("storetype", Json());
    const std::u16string typeName =
        TextOf(type.is_array() ? (type.empty() ? Json() : type[0]) : type);
    Handle* existing = FindNamed(stores, name);
    if (existing == nullptr) {
      Handle* storeType = FindNamed(storeTypes, typeName);
      if (storeType == nullptr)
        throw Refusal("importing: " + label + " names store type " + Quoted(typeName) +
                      ", which is not configured");
      std::vector<InitialValue> values(3);
      values[0].attribute = u"name";
      values[0].text = name;
      values[1].attribute = u"parameter";
      values[1].text = TextOf(wanted.value("parameter", Json("")));
      values[2].attribute = u"storetype";
      values[2].kind = Value::Kind::Handles;
      values[2].handles.push_back(storeType->get());
      Handle created;
      Ask(
          "creating " + label, [&] { created = catalog_.session().Create(Entity::Store, values); },
          HasLineBreak(name) ? "names cannot hold line breaks" : "");
      Update(created, Entity::Store, u"protected", wanted, label);
      return;
    }
    const Json current = catalog_.Read(*existing, {u"storetype", Shape::Relation});
    if (!typeName.empty() &&
        !(current.is_array() && current.size() == 1 && SameName(TextOf(current[0]), typeName)))
      throw Refusal("importing: " + label + " has store type " + Readable(current) +
                        ", the document says " + Quoted(typeName),
                    0, "a store keeps its store type: delete it first");
    for (std::u16string_view attribute : kImportedOfStores)
      Update(*existing, Entity::Store, attribute, wanted, label);
  }

  Context& context_;
  Catalog& catalog_;
  bool prune_;
};

}  // namespace

void Export(Context& context) {
  Catalog& catalog = context.catalog;
  const Handle manager = catalog.Manager();
  catalog.Reference(manager);
  Named storeTypes = catalog.StoreTypes();
  catalog.PrepareFilters();
  Json types = Json::array();
  std::unordered_map<std::string, std::size_t> byName;
  for (auto& [name, handle] : storeTypes) {
    catalog.Remember(handle, Narrow(name));
    Json object = Json::object();
    for (Reading& reading : catalog.ReadAll(handle, Entity::StoreType, kNotExported))
      object[Narrow(reading.attribute->name)] = std::move(reading.value);
    // A store type's stores are gathered from the stores' side below: asking each store type
    // for them would read every store once per store type.
    object["storedefinitions"] = Json::array();
    byName.emplace(Narrow(name), types.size());
    types.push_back(std::move(object));
  }
  Json stores = Json::array();
  for (Handle& handle : catalog.session().List(Entity::Store)) {
    Json object = Json::object();
    for (Reading& reading : catalog.ReadAll(handle, Entity::Store))
      object[Narrow(reading.attribute->name)] = std::move(reading.value);
    const Json& type = object["storetype"];
    if (type.is_string()) {
      const auto owner = byName.find(type.get<std::string>());
      if (owner != byName.end()) types[owner->second]["storedefinitions"].push_back(object["name"]);
    }
    stores.push_back(std::move(object));
  }
  PrintJson(Json{{"storetypes", std::move(types)}, {"stores", std::move(stores)}});
}

void Import(Context& context, const std::string& file, bool prune) {
  const Json document = ReadDocument(file);
  DocumentCheck(file).Check(document);
  Importer(context, prune).Run(document);
}

}  // namespace zolcfg
