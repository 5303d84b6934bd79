#include "commands.h"

#include <zolhost/status_names.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <functional>

#include "names.h"
#include "refusal.h"
#include "render.h"
#include "system.h"

namespace zolcfg {

namespace {

using WayOut = std::function<std::string(int32_t status)>;

const char* Noun(Entity kind) { return InfoOf(kind).noun; }
const char* Word(Entity kind) { return InfoOf(kind).word; }

// Runs one step against the driver; a refusal becomes a Refusal saying what was refused, the
// cause the driver gives for it and, where `wayOut` knows one for the status, the way out.
template <class Step>
decltype(auto) Asking(const std::string& what, Step&& step, const WayOut& wayOut = {}) {
  try {
    return step();
  } catch (const DriverStatus& failed) {
    throw Refusal(what, failed.status, wayOut ? wayOut(failed.status) : std::string(),
                  failed.cause);
  }
}

// How messages name a file filter.
std::string FilterLabel(const std::u16string& storeType, const std::u16string& extension) {
  return "file filter " + Quoted(extension) + " of store type " + Quoted(storeType);
}

// The way out that a line break in a name or value calls for, else `otherwise`.
std::string LineBreakOr(std::u16string_view text, const char* what, std::string otherwise) {
  // `what` is the plural subject of the sentence: "names" gives "names cannot hold line breaks".
  return HasLineBreak(text) ? std::string(what) + " cannot hold line breaks" : std::move(otherwise);
}

// The instance a command names, with the words that named it.
struct Target {
  Entity kind;
  Handle handle;
  std::u16string name;   // the name it was found by
  std::string label;     // `store type "CSV"`, `data store manager`, ...
  std::string showLine;  // the show command that lists its attributes
};

Target Find(Context& context, const Instance& instance) {
  Catalog& catalog = context.catalog;
  const Entity kind = instance.kind;
  Target target{kind, {}, {}, Noun(kind), {}};
  switch (kind) {
    case Entity::Manager:
      target.handle = catalog.Manager();
      target.showLine = "zolcfg show manager";
      break;
    case Entity::StoreType:
    case Entity::Store: {
      const std::u16string name = Wide(instance.name, "the name");
      target.handle = kind == Entity::StoreType ? catalog.StoreType(name) : catalog.Store(name);
      target.name = name;
      target.label = std::string(Noun(kind)) + " " + Quoted(name);
      target.showLine = std::string("zolcfg show ") + Word(kind) + " " + instance.name;
      break;
    }
    case Entity::Filter: {
      const std::u16string storeTypeName = Wide(instance.name, "the store type");
      const Handle storeType = catalog.StoreType(storeTypeName);
      const std::u16string extension = Wide(instance.extension, "the extension");
      target.handle = catalog.Filter(storeType, storeTypeName, extension, std::nullopt);
      target.label = FilterLabel(storeTypeName, extension);
      target.name = extension;
      target.showLine = "zolcfg list filters " + instance.name;
      break;
    }
  }
  return target;
}

// The attribute as zolcfg knows it; a name it does not know is passed on as a text attribute and
// the driver decides. Such an attribute refers to `name`, which must outlive it.
AttributeInfo AttributeNamed(Entity kind, const std::u16string& name) {
  const AttributeInfo* known = FindAttribute(kind, name);
  return known != nullptr ? *known : AttributeInfo{name, Shape::Text};
}
AttributeInfo AttributeNamed(Entity kind, std::u16string&& name) = delete;

// The driver answers 65 for a store type's icon that is there but could not be copied out of the
// plug-in module, which goes through a temporary file; reading a store type without an icon
// answers no bytes.
bool IconNotExtracted(const AttributeInfo& attribute, int32_t status) {
  return attribute.shape == Shape::Bytes && status == DataCache::ErrInvalidState;
}

std::string IconNotExtractedWayOut() {
  return std::string("it is copied out of the plug-in module through the temporary folder (") +
         system::kTemporaryFolder + "), which must be writable and have room";
}

// Other statuses get no hint, and the Refusal then carries only what was refused and the status.
std::string ForAttribute(const Target& target, int32_t status) {
  if (status == DataCache::ErrUnknownAttribute) return target.showLine + " lists the attributes";
  return {};
}

int32_t ParseNumber(const std::string& text, const std::string& attribute) {
  int32_t number = 0;
  // from_chars takes a leading minus but no plus sign or blanks, and reports numbers out of range.
  // Comparing `end` with the end of the text refuses trailing characters, as in "12a".
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || text.empty())
    throw UsageError(attribute + " takes a whole number from -2147483648 to 2147483647, not \"" +
                     text + "\"");
  return number;
}

// The value to write from its text on the command line. Relations take names: a store or file
// filter's store type by name, a default file filter by extension.
InitialValue ValueFor(Context& context, const Target* target, const AttributeInfo& attribute,
                      const std::string& text, std::vector<Handle>& held) {
  // The pointers put into `value.handles` belong to handles parked in `held`, so the caller must
  // keep `held` until the value has been written. `target` is null while a store type is being
  // created.
  InitialValue value;
  value.attribute = std::u16string(attribute.name);
  switch (attribute.shape) {
    case Shape::Number:
      value.kind = Value::Kind::Number;
      value.number = ParseNumber(text, Narrow(attribute.name));
      return value;
    case Shape::Relation: {
      value.kind = Value::Kind::Handles;
      // An empty text gives a relation without handles, which Set uses to clear the default file
      // filter.
      if (text.empty()) return value;
      const std::u16string name = Wide(text, "the value");
      if (attribute.name == u"storetype") {
        held.push_back(context.catalog.StoreType(name));
      } else if (attribute.name == u"defaultfilefilter" && target != nullptr) {
        // Of the known relations only a store type's has this name, so the target is that store
        // type and the text is one of its extensions.
        held.push_back(context.catalog.Filter(target->handle, target->name, name, std::nullopt));
      } else {
        return value;  // the driver takes the other relations as they are
      }
      value.handles.push_back(held.back().get());
      return value;
    }
    // Bytes attributes are passed on as text too, which leaves it to the driver to accept or
    // refuse them.
    case Shape::Text:
    case Shape::Bytes:
      break;
  }
  value.text = Wide(text, "the value");
  return value;
}

void AnswerValue(Context& context, const Json& value) {
  if (context.json) return context.output.Json(value);
  // A relation to nothing prints no line, as an empty list of relations does.
  if (value.is_null()) return;
  std::string out;
  if (value.is_array()) {
    for (const Json& item : value) out += Readable(item) + "\n";
  } else {
    out = Readable(value) + "\n";
  }
  context.output.Text(out);
}

std::string RefusedText(const AttributeInfo& attribute, int32_t status) {
  const std::string named = zolhost::StatusName(status) + " (" + std::to_string(status) + ")";
  if (IconNotExtracted(attribute, status))
    return "(could not be extracted: " + named + "; " + IconNotExtractedWayOut() + ")";
  return "(refused: " + named + ")";
}

// A text value for a new instance.
InitialValue TextValue(std::u16string_view attribute, std::u16string text) {
  InitialValue initial;
  initial.attribute = std::u16string(attribute);
  initial.text = std::move(text);
  return initial;
}

// The store-type relation of a new store or file filter, to the store type named `name`, whose
// handle `held` keeps until the instance is created.
InitialValue StoreTypeValue(Context& context, const std::string& name, std::vector<Handle>& held) {
  held.push_back(context.catalog.StoreType(Wide(name, "the store type")));
  InitialValue initial;
  initial.attribute = u"storetype";
  initial.kind = Value::Kind::Handles;
  initial.handles.push_back(held.back().get());
  return initial;
}

// Creates an instance of `kind` from `values`; a refusal names the instance by `name`.
void CreateWith(Context& context, Entity kind, const std::u16string& name,
                const std::vector<InitialValue>& values, const WayOut& wayOut) {
  Session& session = context.catalog.session();
  Asking(
      std::string("creating ") + Noun(kind) + " " + Quoted(name) + " was refused",
      [&] { session.Create(kind, values); }, wayOut);
}

}  // namespace

void ListStoreTypes(Context& context) {
  static constexpr std::u16string_view columns[] = {u"version", u"type", u"description"};
  Json listed = Json::array();
  std::vector<std::vector<std::string>> rows;
  for (auto& [name, handle] : context.catalog.StoreTypes()) {
    std::vector<int32_t> refused;
    std::vector<Value> values = context.catalog.session().GetAll(handle, columns, refused);
    Json row = {{"name", Narrow(name)}};
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (refused[i] != 0) {
        row[Narrow(columns[i])] = nullptr;
      } else {
        row[Narrow(columns[i])] =
            values[i].texts.empty() ? std::string() : Narrow(values[i].texts[0]);
      }
    }
    rows.push_back({Narrow(name), Readable(row["version"]), Readable(row["type"]),
                    Readable(row["description"])});
    listed.push_back(std::move(row));
  }
  if (context.json) return context.output.Json(listed);
  context.output.Text(Table({"NAME", "VERSION", "TYPE", "DESCRIPTION"}, rows));
}

void ListStores(Context& context) {
  static constexpr std::u16string_view skipped[] = {u"protected"};
  Json listed = Json::array();
  std::vector<std::vector<std::string>> rows;
  for (Handle& handle : context.catalog.session().List(Entity::Store)) {
    Json row = ToJson(context.catalog.ReadAll(handle, Entity::Store, skipped));
    rows.push_back({Readable(row["name"]), Readable(row["storetype"]), Readable(row["parameter"])});
    listed.push_back(std::move(row));
  }
  if (context.json) return context.output.Json(listed);
  context.output.Text(Table({"NAME", "STORETYPE", "PARAMETER"}, rows));
}

void ListFilters(Context& context, const std::optional<std::string>& storeType) {
  std::vector<std::pair<std::u16string, Handle>> storeTypes;
  if (storeType) {
    Handle handle = context.catalog.StoreType(Wide(*storeType, "the store type"));
    const AttributeValue read = context.catalog.Read(handle, {u"name", Shape::Text});
    const std::u16string* text = std::get_if<std::u16string>(&read);
    std::u16string name = text != nullptr ? *text : std::u16string();
    storeTypes.emplace_back(std::move(name), std::move(handle));
  } else {
    storeTypes = context.catalog.StoreTypes();
    context.catalog.PrepareFilters();
  }
  Json listed = Json::array();
  std::vector<std::vector<std::string>> rows;
  for (auto& [name, handle] : storeTypes) {
    for (auto& [shown, filter] : context.catalog.Filters(handle)) {
      Json row = {{"storetype", Narrow(name)}};
      row.update(ToJson(shown));
      rows.push_back({Narrow(name), Readable(row["extension"]), Readable(row["description"]),
                      row.value("userdefined", "") == "1" ? "yes" : "no"});
      listed.push_back(std::move(row));
    }
  }
  if (context.json) return context.output.Json(listed);
  context.output.Text(Table({"STORETYPE", "EXTENSION", "DESCRIPTION", "USERDEFINED"}, rows));
}

void Show(Context& context, const Instance& instance) {
  const Target target = Find(context, instance);
  Json shown = Json::object();
  std::vector<std::vector<std::string>> rows;
  for (const Reading& reading : context.catalog.ReadAll(target.handle, instance.kind)) {
    const std::string name = Narrow(reading.attribute->name);
    shown[name] = ToJson(reading.value);
    rows.push_back({name, reading.refused != 0 ? RefusedText(*reading.attribute, reading.refused)
                                               : Readable(shown[name])});
  }
  if (context.json) return context.output.Json(shown);
  context.output.Text(Table({"ATTRIBUTE", "VALUE"}, rows));
}

void Get(Context& context, const Instance& instance, const std::string& attributeText) {
  const Target target = Find(context, instance);
  const std::u16string attributeName = Wide(attributeText, "the attribute");
  const AttributeInfo attribute = AttributeNamed(instance.kind, attributeName);
  const Json value = ToJson(Asking(
      "reading " + attributeText + " of " + target.label + " was refused",
      [&] { return context.catalog.Read(target.handle, attribute); },
      [&](int32_t status) {
        return IconNotExtracted(attribute, status) ? IconNotExtractedWayOut()
                                                   : ForAttribute(target, status);
      }));
  AnswerValue(context, value);
}

void Set(Context& context, const Instance& instance, const std::string& attributeText,
         const std::string& valueText) {
  const Entity kind = instance.kind;
  const Target target = Find(context, instance);
  const std::u16string attributeName = Wide(attributeText, "the attribute");
  const AttributeInfo attribute = AttributeNamed(kind, attributeName);
  std::vector<Handle> held;
  const InitialValue value = ValueFor(context, &target, attribute, valueText, held);
  Session& session = context.catalog.session();
  const std::string what = "setting " + attributeText + " of " + target.label + " was refused";
  const WayOut wayOut = [&](int32_t status) -> std::string {
    if (HasLineBreak(value.text))
      return attribute.name == u"name" ? "names cannot hold line breaks"
                                       : "values cannot hold line breaks";
    if (status == DataCache::ErrNotAllowed) {
      if (kind == Entity::Store && attribute.name == u"storetype")
        return "a store keeps its store type: delete it and create it again with --type";
      if (kind == Entity::Manager) return "the data store manager cannot be changed";
      // The driver's cause says why a name or a value was not taken.
      if (attribute.name == u"name") return {};
      return attributeText + " of a " + Noun(kind) + " cannot be changed";
    }
    if (status == DataCache::ErrInvalidState) return {};
    return ForAttribute(target, status);
  };
  if (attribute.name == u"defaultfilefilter" && value.handles.empty()) {
    // No filter named: the default file filter is cleared.
    return Asking(
        what, [&] { session.SetChannelLength(target.handle, attribute.name, 0); }, wayOut);
  }
  Asking(
      what, [&] { session.Set(target.handle, value); }, wayOut);
}

void CreateStoreType(Context& context, const std::string& nameText, const std::string& plugin,
                     const std::vector<std::string>& assignments) {
  std::vector<Handle> held;
  const std::u16string name = Wide(nameText, "the name");
  std::vector<InitialValue> values = {TextValue(u"name", name),
                                      TextValue(u"filepath", Wide(plugin, "the plug-in file"))};
  for (const std::string& assignment : assignments) {
    const std::size_t equals = assignment.find('=');
    if (equals == std::string::npos || equals == 0)
      throw UsageError("\"" + assignment + "\" is not ATTRIBUTE=VALUE");
    const std::u16string attributeName = Wide(assignment.substr(0, equals), "the attribute");
    const AttributeInfo attribute = AttributeNamed(Entity::StoreType, attributeName);
    values.push_back(ValueFor(context, nullptr, attribute, assignment.substr(equals + 1), held));
  }
  CreateWith(context, Entity::StoreType, name, values, [&](int32_t status) -> std::string {
    if (status != DataCache::ErrNotAllowed) return {};
    if (!context.env) return "creating store types needs --env";
    return LineBreakOr(name, "names", {});
  });
}

void CreateStore(Context& context, const std::string& nameText, const std::string& storeType,
                 const std::string& parameter) {
  std::vector<Handle> held;
  const std::u16string name = Wide(nameText, "the name");
  const std::vector<InitialValue> values = {
      TextValue(u"name", name), TextValue(u"parameter", Wide(parameter, "the parameter")),
      StoreTypeValue(context, storeType, held)};
  CreateWith(context, Entity::Store, name, values, [&](int32_t status) -> std::string {
    if (status != DataCache::ErrNotAllowed) return {};
    return LineBreakOr(name, "names", {});
  });
}

void CreateFilter(Context& context, const std::string& storeType, const std::string& extensionText,
                  const std::string& description, bool userDefined) {
  std::vector<Handle> held;
  const std::u16string extension = Wide(extensionText, "the extension");
  std::vector<InitialValue> values = {
      StoreTypeValue(context, storeType, held), TextValue(u"extension", extension),
      TextValue(u"description", Wide(description, "the description"))};
  if (userDefined) values.push_back(TextValue(u"userdefined", u"1"));
  CreateWith(context, Entity::Filter, extension, values, [&](int32_t status) -> std::string {
    if (status != DataCache::ErrNotAllowed) return {};
    return context.env ? std::string() : "creating file filters needs --env";
  });
}

void Delete(Context& context, const Instance& instance,
            const std::optional<std::string>& description) {
  const Entity kind = instance.kind;
  Target target;
  if (description) {
    const std::u16string storeTypeName = Wide(instance.name, "the store type");
    const Handle storeType = context.catalog.StoreType(storeTypeName);
    const std::u16string extension = Wide(instance.extension, "the extension");
    target = {kind,
              context.catalog.Filter(storeType, storeTypeName, extension,
                                     Wide(*description, "the description")),
              extension,
              FilterLabel(storeTypeName, extension),
              {}};
  } else {
    target = Find(context, instance);
  }
  Asking(
      "deleting " + target.label + " was refused",
      [&] { context.catalog.session().Delete(target.handle); },
      [&](int32_t status) -> std::string {
        if (status == DataCache::ErrNotAllowed && kind == Entity::StoreType && !context.env)
          return "deleting store types needs --env";
        return {};
      });
}

void Rename(Context& context, Entity kind, const std::string& oldName, const std::string& newName) {
  const Target target = Find(context, Instance{kind, oldName, {}});
  InitialValue value;
  value.attribute = u"name";
  value.text = Wide(newName, "the new name");
  Asking(
      "renaming " + target.label + " to " + Quoted(value.text) + " was refused",
      [&] { context.catalog.session().Set(target.handle, value); },
      [&](int32_t) -> std::string { return LineBreakOr(value.text, "names", {}); });
}

void Icon(Context& context, const std::string& storeType, const std::string& file) {
  const std::u16string name = Wide(storeType, "the store type");
  const Handle handle = context.catalog.StoreType(name);
  static constexpr AttributeInfo kIcon = {u"icon", Shape::Bytes};
  Value icon;
  try {
    icon = context.catalog.session().Get(handle, kIcon.name);
  } catch (const DriverStatus& failed) {
    if (IconNotExtracted(kIcon, failed.status))
      throw Refusal("the icon of store type " + Quoted(name) + " could not be extracted",
                    failed.status, IconNotExtractedWayOut());
    throw Refusal("reading the icon of store type " + Quoted(name) + " was refused", failed.status);
  }
  if (icon.bytes.empty())
    throw NotFound("store type " + Quoted(name) + " has no icon", 0,
                   "zolcfg get storetype " + storeType + " iconfile shows where it is looked for");
  const auto* data = reinterpret_cast<const char*>(icon.bytes.data());
  if (file == "-") return context.output.Text(std::string(data, icon.bytes.size()));
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(data, static_cast<std::streamsize>(icon.bytes.size()));
  out.close();
  if (!out) throw Refusal("cannot write the icon to \"" + file + "\"");
}

void Call(Context& context, const std::string& method, const std::string& parameters) {
  const std::u16string name = Wide(method, "the method");
  if (name.empty() || name.find_first_of(u"<>/ \t\r\n") != std::u16string::npos)
    throw UsageError("a method name is one word without '<', '>' or '/'");
  const std::u16string request = u"<method><" + name + u">" + Wide(parameters, "the parameters") +
                                 u"</" + name + u"></method>";
  const auto [handled, response] = Asking("method " + method + " was refused",
                                          [&] { return context.catalog.session().Call(request); });
  if (!handled) throw Refusal("the driver has no method " + Quoted(name));
  if (context.json)
    return context.output.Json(Json{{"method", method}, {"response", Narrow(response)}});
  context.output.Text(Narrow(response) + "\n");
}

}  // namespace zolcfg
