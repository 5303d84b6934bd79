/*
 * Compares a checked import document with what is configured and turns the difference into an
 * ordered list of steps, then shows that list or carries it out. The constructor reads and plans,
 * gathers the problems it meets and throws before a plan with problems can exist. Text and ToJson
 * only describe the steps; Apply performs them. Steps name their owners rather than hold handles,
 * because an owner may be created by an earlier step. Their order matters: creations and settings
 * go entry by entry, store types before stores, and deletions come last.
 */
#include "import_plan.h"

#include <zol/status.h>

#include <algorithm>

#include "names.h"
#include "refusal.h"
#include "render.h"

namespace zolcfg {

namespace {

using Action = PlanStep::Action;
using Target = PlanStep::Target;

// The store-type attributes import writes, in the order their Import step gives.
std::vector<const AttributeInfo*> WrittenInOrder() {
  // One pass over the attribute table for each import step gives the writing order; within a step
  // the table's order holds. An attribute with any other import value is left out and gets no Set
  // step.
  std::vector<const AttributeInfo*> written;
  for (const Import step : {Import::First, Import::Then, Import::Last}) {
    for (const AttributeInfo& attribute : AttributesOf(Entity::StoreType)) {
      if (attribute.import == step) written.push_back(&attribute);
    }
  }
  return written;
}
// The address of this object marks a step as one for the default file filter: Text and Apply
// compare step.attribute with it. Another AttributeInfo of the same name would not be recognised.
constexpr AttributeInfo kDefaultFilter = {u"defaultfilefilter", Shape::Relation};
constexpr AttributeInfo kStoreName = {u"name", Shape::Text};
constexpr AttributeInfo kParameter = {u"parameter", Shape::Text};
constexpr AttributeInfo kProtected = {u"protected", Shape::Text};
constexpr std::u16string_view kNotRead[] = {u"icon", u"storedefinitions"};

using Named = std::vector<std::pair<std::u16string, Handle>>;

// A binary search, so the entries must be sorted by CompareNames, as InsertNamed keeps them.
// Answers a pointer into the container, or nullptr when no entry has the name; in a vector it is
// good only until the next insertion.
template <class Entries>
auto FindNamed(Entries& named, std::u16string_view name) -> decltype(&named.front().second) {
  const auto found = std::lower_bound(
      named.begin(), named.end(), name,
      [](const auto& entry, std::u16string_view n) { return CompareNames(entry.first, n) < 0; });
  return found != named.end() && SameName(found->first, name) ? &found->second : nullptr;
}

// Names sorted the way the driver compares them, and a look-up in them.
template <class Entries>
std::vector<std::u16string> SortedNames(const Entries& entries) {
  std::vector<std::u16string> names;
  for (const auto& entry : entries) names.push_back(entry.name);
  std::sort(names.begin(), names.end(),
            [](const auto& a, const auto& b) { return CompareNames(a, b) < 0; });
  return names;
}

bool HasName(const std::vector<std::u16string>& sorted, std::u16string_view name) {
  const auto found = std::lower_bound(
      sorted.begin(), sorted.end(), name,
      [](const auto& entry, std::u16string_view n) { return CompareNames(entry, n) < 0; });
  return found != sorted.end() && SameName(*found, name);
}

// Inserts at the lower bound, so a sorted list stays sorted and FindNamed can go on searching it.
template <class Entries, class Value>
void InsertNamed(Entries& named, std::u16string name, Value value) {
  const auto at = std::lower_bound(
      named.begin(), named.end(), name,
      [](const auto& entry, std::u16string_view n) { return CompareNames(entry.first, n) < 0; });
  named.emplace(at, std::move(name), std::move(value));
}

InitialValue TextValue(std::u16string_view attribute, std::u16string text) {
  InitialValue value;
  value.attribute = std::u16string(attribute);
  value.text = std::move(text);
  return value;
}

// Holds what handle.get() gives and not the Handle itself, which stays with the caller.
InitialValue HandleValue(std::u16string_view attribute, const Handle& handle) {
  InitialValue value;
  value.attribute = std::u16string(attribute);
  value.kind = Value::Kind::Handles;
  value.handles.push_back(handle.get());
  return value;
}

Json FilterJson(const FilterEntry& filter) {
  return Json{{"description", Narrow(filter.description)},
              {"extension", Narrow(filter.extension)},
              {"userdefined", filter.userDefined ? "1" : "0"}};
}

// The store type's file filters as JSON objects, which the plan compares with the document's.
std::vector<std::pair<Json, Handle>> ShownFilters(Catalog& catalog, const Handle& storeType) {
  std::vector<std::pair<Json, Handle>> filters;
  for (auto& [fields, handle] : catalog.Filters(storeType))
    filters.emplace_back(ToJson(fields), std::move(handle));
  return filters;
}

// Leaves the flag out, for comparing the default file filter, which the document check accepts
// only as a built-in one.
bool SameFilter(const Json& shown, const FilterEntry& filter) {
  return SameName(TextOf(shown["description"]), filter.description) &&
         SameName(TextOf(shown["extension"]), filter.extension);
}

// A filter shown without the flag counts as built-in. The same texts with the other flag make a
// different filter: when the document has "1" where "0" is configured, a creation is planned, and
// with prune also the deletion of the configured one.
bool SameFilterAndFlag(const Json& shown, const FilterEntry& filter) {
  return SameFilter(shown, filter) &&
         shown.value("userdefined", "0") == (filter.userDefined ? "1" : "0");
}

// Keeps numbers as JSON numbers, because the plan compares this with the value read by ==, and 5
// does not equal "5".
Json ValueJson(const AttributeEntry& value) {
  return value.attribute->shape == Shape::Number ? Json(value.number) : Json(Narrow(value.text));
}

std::string KindWord(Target target) {
  switch (target) {
    case Target::StoreType:
      return "storetype";
    case Target::Filter:
      return "filter";
    case Target::Store:
      return "store";
  }
  return {};
}

std::string FilterText(const FilterEntry& filter) {
  return Quoted(filter.description) + " (*." + Narrow(filter.extension) + ")" +
         (filter.userDefined ? ", user-defined" : "");
}

// dump() puts texts in quotes, so an empty text is shown as "" and stays distinct from none.
std::string Shown(const Json& value) {
  if (value.is_null() || (value.is_array() && value.empty())) return "none";
  if (value.is_array() || value.is_object()) return Readable(value);
  return value.dump();
}

// The step as a reader says it, for a refusal: "setting alias of store type "CSV"".
std::string Doing(const PlanStep& step) {
  const std::string owner =
      (step.target == Target::Store ? "store " : "store type ") + Quoted(step.owner);
  switch (step.action) {
    case Action::Create:
      if (step.target == Target::Filter)
        return "creating file filter " + FilterText(step.filter) + " of " + owner;
      return "creating " + owner;
    case Action::Set:
      return "setting " + Narrow(step.attribute->name) + " of " + owner;
    case Action::Delete:
      if (step.target == Target::Filter)
        return "deleting file filter " + FilterText(step.filter) + " of " + owner;
      return "deleting " + owner;
  }
  return {};
}

}  // namespace

ImportPlan::ImportPlan(Context& context, const ImportDocument& document, bool prune,
                       const std::string& file)
    : context_(context), document_(document), prune_(prune) {
  // The document's sorted names must be ready before the entries are planned, since PlanStore and
  // PlanDeletions look them up. Problems are thrown only after all entries have been planned, so
  // that one refusal covers them together. Deletions wait in deletions_ and join the steps at the
  // end.
  Catalog& catalog = context_.catalog;
  storeTypes_ = catalog.StoreTypes();
  catalog.PrepareFilters();
  for (Handle& handle : catalog.session().List(Entity::Store)) {
    Json values = zolcfg::ToJson(catalog.ReadAll(handle, Entity::Store));
    // Taken out before the call below, which moves values away.
    std::u16string name = TextOf(values["name"]);
    InsertNamed(stores_, std::move(name), std::move(values));
  }
  documentStoreTypes_ = SortedNames(document_.storeTypes);
  documentStores_ = SortedNames(document_.stores);
  Problems problems;
  for (const StoreTypeEntry& entry : document_.storeTypes) PlanStoreType(entry, problems);
  for (const StoreEntry& entry : document_.stores) PlanStore(entry, problems);
  if (prune_) PlanDeletions(problems);
  problems.ThrowIfAny(file, "cannot be imported");
  for (PlanStep& step : deletions_) steps_.push_back(std::move(step));
  deletions_.clear();
}

// Plans one store type in the order Apply needs: its creation, its attributes, its new file
// filters and last the default, which may be one of those filters. For a new store type current
// and filters stay empty, so there is nothing to compare with. A problem does not stop the
// planning.
void ImportPlan::PlanStoreType(const StoreTypeEntry& entry, Problems& problems) {
  Catalog& catalog = context_.catalog;
  const Handle* handle = FindNamed(storeTypes_, entry.name);
  Json current = Json::object();
  std::vector<std::pair<Json, Handle>> filters;
  if (handle == nullptr) {
    if (!context_.env)
      problems.Add(entry.pointer, "creating store type " + Quoted(entry.name) + " needs --env");
    // The names the driver takes for a new store type: a section name of none of these, and none
    // of the names kept for the framework's own.
    if (entry.name.find_first_of(u"/'.;=+<>|[]\"\\") != std::u16string::npos)
      problems.Add(entry.pointer + "/name",
                   "a new store type's name cannot hold any of / ' . ; = + < > | [ ] \" \\");
    for (std::u16string_view reserved : {u"RM8x", u"asciiFilter", u"Excel"}) {
      if (SameName(entry.name, reserved))
        problems.Add(entry.pointer + "/name", Quoted(reserved) + " is kept for the framework");
    }
    PlanStep create{Action::Create, Target::StoreType, entry.name};
    for (const AttributeEntry& value : entry.attributes) {
      if (value.attribute->name == u"filepath") create.to = Json{{"filepath", Narrow(value.text)}};
    }
    // Text and Apply read to["filepath"] from a const step, where the JSON library requires the
    // key to exist. A store type given without a path is therefore created with an empty one.
    if (create.to.is_null()) create.to = Json{{"filepath", ""}};
    steps_.push_back(std::move(create));
  } else {
    current = zolcfg::ToJson(catalog.ReadAll(*handle, Entity::StoreType, kNotRead));
    filters = ShownFilters(catalog, *handle);
  }
  // The outer loop sets the order of the steps; the order of the members in the document plays no
  // part.
  for (const AttributeInfo* written : WrittenInOrder()) {
    const std::u16string_view name = written->name;
    for (const AttributeEntry& value : entry.attributes) {
      if (value.attribute->name != name) continue;
      if (handle == nullptr && name == u"filepath") continue;  // the creation writes it
      const Json wanted = ValueJson(value);
      const std::string key = Narrow(name);
      // What a new store type holds is not known yet, since its creation may fill values in. Its
      // step is planned with a null from, and Apply reads the value and writes only when it
      // differs.
      const Json now = handle == nullptr ? Json() : current.value(key, Json());
      if (handle != nullptr && now == wanted) continue;
      PlanStep set{Action::Set, Target::StoreType, entry.name, value.attribute, now, wanted};
      // Points into the document's entry, so it is valid only as long as that entry.
      set.value = &value;
      steps_.push_back(std::move(set));
    }
  }
  if (entry.filters) {
    for (std::size_t i = 0; i < entry.filters->size(); ++i) {
      const FilterEntry& filter = (*entry.filters)[i];
      const bool there = std::any_of(filters.begin(), filters.end(), [&](const auto& f) {
        return SameFilterAndFlag(f.first, filter);
      });
      // A filter already there is passed over before the checks below, so a configured one that
      // import could not create raises no problem.
      if (there) continue;
      const std::string where = entry.pointer + "/filefilters/" + std::to_string(i);
      if (!context_.env)
        problems.Add(where, "creating file filter " + FilterText(filter) + " of store type " +
                                Quoted(entry.name) + " needs --env");
      // The filter text separates its fields and patterns with these.
      if (filter.extension.empty() ||
          filter.extension.find_first_of(u"|;.\\/:") != std::u16string::npos)
        problems.Add(where + "/extension",
                     "a new file filter's extension must be given and hold none of | ; . \\ / :");
      if (filter.description.find(u'|') != std::u16string::npos)
        problems.Add(where + "/description", "a new file filter's description cannot hold \"|\"");
      PlanStep create{Action::Create, Target::Filter, entry.name};
      create.filter = filter;
      create.to = FilterJson(filter);
      steps_.push_back(std::move(create));
    }
    // Reached only when the document lists the file filters; without a list this store type's
    // filters are left alone even with prune. The deletions are kept apart from the steps, to run
    // after all creations and settings.
    if (prune_) {
      for (const auto& filter : filters) {
        const Json& shown = filter.first;
        const bool kept =
            std::any_of(entry.filters->begin(), entry.filters->end(),
                        [&](const FilterEntry& f) { return SameFilterAndFlag(shown, f); });
        if (kept) continue;
        PlanStep remove{Action::Delete, Target::Filter, entry.name};
        remove.filter = {TextOf(shown["description"]), TextOf(shown["extension"]),
                         shown.value("userdefined", "0") == "1"};
        deletions_.push_back(std::move(remove));
      }
    }
  }
  if (entry.defaultFilter) {
    // The outer optional says that the document gives a default; the inner one is empty when the
    // default is to be cleared.
    const std::optional<FilterEntry>& wanted = *entry.defaultFilter;
    // One filter object or null, as the driver reads it (a list of one from an older reading).
    Json now = handle == nullptr ? Json() : current.value("defaultfilefilter", Json());
    if (now.is_array()) now = now.empty() ? Json() : Json(now[0]);
    const bool same = wanted ? now.is_object() && SameFilter(now, *wanted) : now.is_null();
    // With a list in the document this was checked when it was read. Without one the filter must
    // be configured already, so a new store type can be given a default only together with its
    // "filefilters".
    if (wanted && !entry.filters &&
        std::none_of(filters.begin(), filters.end(),
                     [&](const auto& f) { return SameFilterAndFlag(f.first, *wanted); }))
      problems.Add(entry.pointer + "/defaultfilefilter", "store type " + Quoted(entry.name) +
                                                             " has no built-in file filter " +
                                                             FilterText(*wanted));
    // A new store type gets this step even when nothing seems to differ, since its creation may
    // have given it a default the document does not want.
    if (!same || handle == nullptr) {
      PlanStep set{Action::Set, Target::StoreType,
                   entry.name,  &kDefaultFilter,
                   now,         wanted ? FilterJson(*wanted) : Json()};
      set.defaultFilter = wanted;
      steps_.push_back(std::move(set));
    }
  }
}

// A new store needs a store type and gets a creation and perhaps one setting. For a configured
// store only the texts that differ are set, and a change of its store type is a problem.
void ImportPlan::PlanStore(const StoreEntry& entry, Problems& problems) {
  const Json* current = FindNamed(stores_, entry.name);
  const auto inDocument = [&](std::u16string_view storeType) {
    return HasName(documentStoreTypes_, storeType);
  };
  if (entry.storeType) {
    // With prune a configured store type is not enough, because it is deleted unless the document
    // holds it too.
    const bool known =
        inDocument(*entry.storeType) || (!prune_ && FindNamed(storeTypes_, *entry.storeType));
    if (!known) {
      problems.Add(entry.pointer + "/storetype",
                   "names store type " + Quoted(*entry.storeType) +
                       (FindNamed(storeTypes_, *entry.storeType)
                            ? ", which --prune deletes since the document does not hold it"
                            : ", which is neither in the document nor configured"));
    }
  }
  // The null pointer stands for the name, which an entry always gives. Setting it changes only the
  // spelling, when the configured name and the document's are written differently but match for
  // the driver.
  const std::vector<std::pair<const AttributeInfo*, const std::optional<std::u16string>*>> texts = {
      {&kStoreName, nullptr}, {&kParameter, &entry.parameter}, {&kProtected, &entry.protection}};
  if (current == nullptr) {
    if (!entry.storeType) {
      problems.Add(entry.pointer, "a new store needs its \"storetype\"");
      return;
    }
    // A store is a section of the stores file, and its name travels in tagged texts.
    if (entry.name.find(u']') != std::u16string::npos ||
        entry.name.find(u"</store_definition>") != std::u16string::npos)
      problems.Add(entry.pointer + "/name",
                   "a new store's name cannot hold \"]\" or \"</store_definition>\"");
    PlanStep create{Action::Create, Target::Store, entry.name};
    create.storeType = *entry.storeType;
    create.parameter = entry.parameter.value_or(u"");
    create.to =
        Json{{"storetype", Narrow(create.storeType)}, {"parameter", Narrow(create.parameter)}};
    steps_.push_back(std::move(create));
    // The protected text is not among the values a store is created with, so it gets a step of its
    // own after the creation.
    if (entry.protection) {
      steps_.push_back({Action::Set, Target::Store, entry.name, &kProtected, Json(),
                        Json(Narrow(*entry.protection))});
    }
    return;
  }
  const Json& type = (*current)["storetype"];
  // The store type may have been read as a list or as a single value; of a list the first element
  // counts.
  const std::u16string currentType =
      TextOf(type.is_array() ? (type.empty() ? Json() : type[0]) : type);
  if (entry.storeType && !SameName(currentType, *entry.storeType)) {
    problems.Add(entry.pointer + "/storetype",
                 "store " + Quoted(entry.name) + " has store type " + Quoted(currentType) +
                     "; a store keeps its store type: delete it first");
  } else if (prune_ && !inDocument(currentType)) {
    // The document keeps this store but not its store type, and deleting the type would take along
    // a store the document asks for.
    problems.Add(entry.pointer, "store " + Quoted(entry.name) + " would go with its store type " +
                                    Quoted(currentType) + ", which --prune deletes");
  }
  for (const auto& [attribute, wanted] : texts) {
    // Null means that the document does not give the text, which then stays as it is. An empty
    // text is given, and is written when it differs.
    const Json to = wanted == nullptr ? Json(Narrow(entry.name))
                    : *wanted         ? Json(Narrow(**wanted))
                                      : Json();
    if (to.is_null()) continue;
    const Json now = current->value(Narrow(attribute->name), Json());
    if (now == to) continue;
    steps_.push_back({Action::Set, Target::Store, entry.name, attribute, now, to});
  }
}

// What is configured but not named in the document goes. The file filters to delete are in
// deletions_ already, put there by PlanStoreType for store types that stay.
void ImportPlan::PlanDeletions(Problems& problems) {
  for (const auto& store : stores_) {
    if (!HasName(documentStores_, store.first))
      deletions_.emplace_back(Action::Delete, Target::Store, store.first);
  }
  for (const auto& storeType : storeTypes_) {
    if (HasName(documentStoreTypes_, storeType.first)) continue;
    if (!context_.env)
      problems.Add("/storetypes",
                   "deleting store type " + Quoted(storeType.first) + " needs --env");
    deletions_.emplace_back(Action::Delete, Target::StoreType, storeType.first);
  }
  // Stores first, then file filters, then store types.
  std::stable_sort(deletions_.begin(), deletions_.end(), [](const PlanStep& a, const PlanStep& b) {
    // A store goes together with its store type, so stores are deleted while their types are still
    // there. The stable sort keeps the order within a kind: a filter, then stores B and C, then
    // store type T come out as B, C, the filter, T.
    const auto rank = [](Target t) { return t == Target::Store ? 0 : t == Target::Filter ? 1 : 2; };
    return rank(a.target) < rank(b.target);
  });
}

// Gives one line for each step, in the order Apply takes them: "+" for a creation, "~" for a
// setting, "-" for a deletion.
std::string ImportPlan::Text() const {
  std::string text;
  for (const PlanStep& step : steps_) {
    const std::string owner =
        (step.target == Target::Store ? "store " : "storetype ") + Quoted(step.owner);
    switch (step.action) {
      case Action::Create:
        if (step.target == Target::Filter) {
          text += "+ filter " + Quoted(step.owner) + " " + FilterText(step.filter);
        } else if (step.target == Target::Store) {
          text += "+ " + owner + " (storetype " + Quoted(step.storeType) + ", parameter " +
                  Quoted(step.parameter) + ")";
        } else {
          text += "+ " + owner + " (filepath " + step.to["filepath"].dump() + ")";
        }
        break;
      // The default file filter is the exception: its null means none, so the line reads "none ->
      // " and the new filter, while another attribute with a null from shows only its new value.
      case Action::Set:
        // A value not known before its owner is created has no "from".
        text +=
            "~ " + owner + " " + Narrow(step.attribute->name) + ": " +
            (step.from.is_null() && step.attribute != &kDefaultFilter ? std::string()
                                                                      : Shown(step.from) + " -> ") +
            Shown(step.to);
        break;
      case Action::Delete:
        text += step.target == Target::Filter
                    ? "- filter " + Quoted(step.owner) + " " + FilterText(step.filter)
                    : "- " + owner;
        break;
    }
    text += "\n";
  }
  return text;
}

Json ImportPlan::ToJson() const {
  Json steps = Json::array();
  for (const PlanStep& step : steps_) {
    // Indexed by the number of the Action, so the words have to stand in the order of its
    // enumerators.
    static const char* const kActions[] = {"create", "set", "delete"};
    Json shown = Json::object();
    shown["action"] = kActions[static_cast<int>(step.action)];
    shown["kind"] = KindWord(step.target);
    // A filter has no name of its own: its owner goes under "storetype" and its fields under
    // "filter", which is why its creation needs no "values" below.
    shown[step.target == Target::Filter ? "storetype" : "name"] = Narrow(step.owner);
    if (step.target == Target::Filter) shown["filter"] = FilterJson(step.filter);
    if (step.action == Action::Set) {
      shown["attribute"] = Narrow(step.attribute->name);
      shown["from"] = step.from;
      shown["to"] = step.to;
    } else if (step.action == Action::Create && step.target != Target::Filter) {
      shown["values"] = step.to;
    }
    steps.push_back(std::move(shown));
  }
  return steps;
}

// Carries the steps out in order and stops at the first that fails; what was done before it is not
// undone here. Lists the configured objects anew and adds each store type and store it creates, so
// that later steps find them by name. The references the two look-ups answer lead into these
// vectors and last only until the next insertion.
void ImportPlan::Apply() {
  Catalog& catalog = context_.catalog;
  Session& session = catalog.session();
  Named storeTypes = catalog.StoreTypes();
  Named stores;
  for (Handle& handle : session.List(Entity::Store)) {
    std::u16string name = TextOf(zolcfg::ToJson(catalog.Read(handle, kStoreName)));
    InsertNamed(stores, std::move(name), std::move(handle));
  }
  const auto storeType = [&](const PlanStep& step) -> const Handle& {
    if (const Handle* handle = FindNamed(storeTypes, step.owner)) return *handle;
    throw Refusal("importing: " + Doing(step) + " found no store type " + Quoted(step.owner));
  };
  const auto store = [&](const PlanStep& step) -> const Handle& {
    if (const Handle* handle = FindNamed(stores, step.owner)) return *handle;
    throw Refusal("importing: " + Doing(step) + " found no store " + Quoted(step.owner));
  };
  for (const PlanStep& step : steps_) {
    try {
      switch (step.action) {
        case Action::Create: {
          if (step.target == Target::StoreType) {
            InsertNamed(storeTypes, step.owner,
                        session.Create(Entity::StoreType,
                                       {TextValue(u"name", step.owner),
                                        TextValue(u"filepath", TextOf(step.to["filepath"]))}));
          } else if (step.target == Target::Filter) {
            const Handle& owner = storeType(step);
            // Read at this point and not taken from the plan, which saw no filters for a store
            // type that did not exist yet.
            const auto existing = ShownFilters(catalog, owner);
            if (std::any_of(existing.begin(), existing.end(),
                            [&](const auto& f) { return SameFilterAndFlag(f.first, step.filter); }))
              break;  // a new store type may bring it
            std::vector<InitialValue> values = {HandleValue(u"storetype", owner),
                                                TextValue(u"extension", step.filter.extension),
                                                TextValue(u"description", step.filter.description)};
            if (step.filter.userDefined) values.push_back(TextValue(u"userdefined", u"1"));
            session.Create(Entity::Filter, values);
            // Later steps read the file filters again through ShownFilters and have to see the new
            // one.
            catalog.Forget();
          } else {
            // The look-up goes by a step's owner, which here is the store itself. This step exists
            // only to carry the store type's name to it.
            const PlanStep owner{Action::Create, Target::StoreType, step.storeType};
            const std::vector<InitialValue> values = {TextValue(u"name", step.owner),
                                                      TextValue(u"parameter", step.parameter),
                                                      HandleValue(u"storetype", storeType(owner))};
            InsertNamed(stores, step.owner, session.Create(Entity::Store, values));
          }
          break;
        }
        case Action::Set: {
          const Handle& owner = step.target == Target::Store ? store(step) : storeType(step);
          if (step.attribute == &kDefaultFilter) {
            if (!step.defaultFilter) {
              // Clearing has no filter handle to write, so the relation is given the length 0
              // instead.
              session.SetChannelLength(owner, kDefaultFilter.name, 0);
              break;
            }
            // The step knows the filter by its texts but the driver takes a handle, so the handle
            // is looked up among the filters as they are now, those created by earlier steps
            // included.
            for (auto& [shown, filter] : ShownFilters(catalog, owner)) {
              if (!SameFilter(shown, *step.defaultFilter)) continue;
              session.Set(owner, HandleValue(kDefaultFilter.name, filter));
              break;
            }
            break;
          }
          // A null from also stands for a configured value that could not be read when the plan
          // was made; that one is read again too.
          if (step.from.is_null()) {
            // The value a new instance got from its creation is known only now.
            Json now;
            try {
              // A value that cannot be read leaves now null, which does not equal the planned
              // value, so the write goes ahead.
              now = zolcfg::ToJson(catalog.Read(owner, *step.attribute));
            } catch (const DriverStatus&) {
            }
            if (now == step.to) break;
          }
          InitialValue write = TextValue(step.attribute->name, TextOf(step.to));
          if (step.attribute->shape == Shape::Number) {
            write.kind = Value::Kind::Number;
            write.number = step.to.get<int32_t>();
          }
          session.Set(owner, write);
          break;
        }
        case Action::Delete: {
          if (step.target == Target::Store) {
            session.Delete(store(step));
          } else if (step.target == Target::StoreType) {
            session.Delete(storeType(step));
          } else {
            // Matched with the flag, so that a built-in and a user-defined filter with the same
            // texts are not mistaken for each other. The break ends only the loop, and Forget
            // still follows.
            for (auto& [shown, filter] : ShownFilters(catalog, storeType(step))) {
              if (SameFilterAndFlag(shown, step.filter)) {
                session.Delete(filter);
                break;
              }
            }
            catalog.Forget();
          }
          break;
        }
      }
    } catch (const DriverStatus& failed) {
      // Adds to the driver's status which step it refused, since the status alone does not name
      // the object or the attribute.
      throw Refusal("importing: " + Doing(step) + " was refused", failed.status);
    }
  }
}

}  // namespace zolcfg
