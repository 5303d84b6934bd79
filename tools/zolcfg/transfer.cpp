#include "transfer.h"

#include <algorithm>
#include <iostream>
#include <unordered_map>

#include "driver_transaction.h"
#include "import_backup.h"
#include "import_document.h"
#include "import_plan.h"
#include "json_text.h"
#include "names.h"
#include "refusal.h"
#include "render.h"

namespace zolcfg {

namespace {

constexpr std::u16string_view kNotExported[] = {u"icon", u"storedefinitions"};
using Named = std::vector<std::pair<std::u16string, Handle>>;

}  // namespace

std::string ExportText(Context& context) {
  Catalog& catalog = context.catalog;
  const Handle manager = catalog.Manager();
  catalog.Reference(manager);
  Named storeTypes = catalog.StoreTypes();
  catalog.PrepareFilters();
  std::vector<Json> types;
  std::unordered_map<std::string, std::size_t> byName;
  for (auto& [name, handle] : storeTypes) {
    catalog.Remember(handle, name);
    Json object = ToJson(catalog.ReadAll(handle, Entity::StoreType, kNotExported));
    // A store type's stores are gathered from the stores' side below: asking each store type
    // for them would read every store once per store type.
    object["storedefinitions"] = Json::array();
    byName.emplace(Narrow(name), types.size());
    types.push_back(std::move(object));
  }
  std::vector<Json> stores;
  for (Handle& handle : catalog.session().List(Entity::Store)) {
    Json object = ToJson(catalog.ReadAll(handle, Entity::Store));
    const Json& type = object["storetype"];
    if (type.is_string()) {
      const auto owner = byName.find(type.get<std::string>());
      if (owner != byName.end()) types[owner->second]["storedefinitions"].push_back(object["name"]);
    }
    stores.push_back(std::move(object));
  }
  // The document is written object by object, each let go once written: it is never one JSON
  // value, which would be built whole and then walked again to be dumped.
  JsonText text;
  const auto writeArray = [&text](std::string_view name, std::vector<Json>& objects) {
    text.Key(name);
    text.BeginArray();
    for (Json& object : objects) {
      text.Value(object);
      object = Json();
    }
    text.EndArray();
  };
  text.BeginObject();
  writeArray("storetypes", types);
  writeArray("stores", stores);
  text.EndObject();
  return text.Take() + "\n";
}

void Export(Context& context) { context.output.Text(ExportText(context)); }

Json Import(Context& context, const ImportDocument& document, const std::string& file,
            const ImportOptions& options) {
  // The plan is made and carried out in the command's transaction, under the files' locks: what
  // it found holds until the changes are published, and a dry run's reads write nothing back.
  ImportPlan plan(context, document, options.prune, file);
  Json steps = plan.ToJson();
  if (options.dryRun) {
    context.transaction.Discard();
    if (context.json) {
      context.output.Json(steps);
    } else {
      context.output.Text(plan.Text());
    }
    return steps;
  }
  if (plan.steps().empty()) return steps;
  context.catalog.Forget();
  KeepImportBackup(ExportText(context));
  try {
    plan.Apply();
  } catch (const Refusal& refused) {
    context.transaction.Discard();
    throw Refusal(refused.what(), refused.status(),
                  refused.wayOut().empty() ? "nothing was changed"
                                           : refused.wayOut() + "; nothing was changed");
  }
  return steps;
}

void Import(Context& context, const std::string& file, const ImportOptions& options) {
  const ImportDocument document = ReadImportDocument(file);
  Import(context, document, file, options);
}

}  // namespace zolcfg
