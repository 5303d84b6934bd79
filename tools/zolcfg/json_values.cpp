/*
 * Converts attribute values, relations and file filters to JSON, and JSON strings back to UTF-16.
 * A list of readings goes through the attribute value overload, whose visitor passes relations on
 * to the Related overload, and that passes file filters to the FilterFields one. Texts leave
 * through Narrow and return through Wide; no state is kept between calls.
 */
#include "json_values.h"

#include "names.h"

namespace zolcfg {

namespace {

Json OptionalText(const std::optional<std::u16string>& text) {
  // A default Json is null, so a missing text stays distinct from an empty one, which becomes "".
  return text ? Json(Narrow(*text)) : Json();
}

// The overloads one alternative of an attribute value goes to.
struct ToJsonVisitor {
  Json operator()(std::monostate) const { return Json(); }
  Json operator()(const std::u16string& text) const { return Narrow(text); }
  Json operator()(const std::vector<std::u16string>& texts) const {
    // Starting as an array makes an empty list [] instead of null.
    Json shown = Json::array();
    for (const std::u16string& text : texts) shown.push_back(Narrow(text));
    return shown;
  }
  Json operator()(int64_t number) const { return number; }
  Json operator()(const IconSize& icon) const { return Json{{"size", icon.bytes}}; }
  Json operator()(const Related& related) const { return ToJson(related); }
  Json operator()(const std::vector<Related>& related) const {
    Json shown = Json::array();
    for (const Related& one : related) shown.push_back(ToJson(one));
    return shown;
  }
};

}  // namespace

Json ToJson(const FilterFields& filter) {
  Json shown = Json::object();
  shown["description"] = OptionalText(filter.description);
  shown["extension"] = OptionalText(filter.extension);
  shown["userdefined"] = OptionalText(filter.userDefined);
  return shown;
}

Json ToJson(const Related& related) {
  if (const auto* name = std::get_if<std::u16string>(&related)) return Narrow(*name);
  return ToJson(std::get<FilterFields>(related));
}

Json ToJson(const AttributeValue& value) { return std::visit(ToJsonVisitor{}, value); }

Json ToJson(const std::vector<Reading>& readings) {
  // Must already be an object, since get_ref throws on null; no readings then give {}.
  Json shown = Json::object();
  // Appended in place: the names of one entity's attributes differ, and a look-up of each name
  // among those before it would cost n² steps per object.
  auto& members = shown.get_ref<Json::object_t&>();
  members.reserve(readings.size());
  // Appending skips the duplicate check, so a repeated attribute would yield two members of one
  // name.
  for (const Reading& reading : readings)
    members.emplace_back(Narrow(reading.attribute->name), ToJson(reading.value));
  return shown;
}

std::u16string TextOf(const Json& value) {
  // The type test keeps get_ref from throwing; callers cannot tell a number or null from "".
  return value.is_string() ? Wide(value.get_ref<const std::string&>(), "a text of the document")
                           : std::u16string();
}

}  // namespace zolcfg
