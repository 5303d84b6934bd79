// The zolcfg commands. Each puts its answer in the context's output and throws Refusal or
// UsageError when it cannot do its work.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "catalog.h"

namespace zolcfg {

class DriverTransaction;
class Output;

struct Context {
  Catalog& catalog;
  bool json;  // answer JSON instead of tables and texts
  bool env;   // the environment flag was given
  // The command's driver transaction: its writes reach the files when the command has done its
  // work, and not at all when it is refused.
  DriverTransaction& transaction;
  Output& output;  // where the answer goes
};

// The instance a command names, as its sub-command's positionals gave it.
struct Instance {
  Entity kind = Entity::Manager;
  std::string name;       // a store type's or store's name; a file filter's store type
  std::string extension;  // a file filter's extension
};

// The list commands: a table (or JSON) of the store types, the stores, or the file filters of
// every store type or only of `storeType`.
void ListStoreTypes(Context& context);
void ListStores(Context& context);
void ListFilters(Context& context, const std::optional<std::string>& storeType);
// Every attribute of a store type, a store or the data store manager.
void Show(Context& context, const Instance& instance);
// The value of one attribute.
void Get(Context& context, const Instance& instance, const std::string& attribute);
// Writes one attribute from its text on the command line; relations take names.
void Set(Context& context, const Instance& instance, const std::string& attribute,
         const std::string& value);
// Creates a store type for the plug-in module `plugin`, with further values given as
// ATTRIBUTE=VALUE; UsageError for an assignment without '=' or attribute name.
void CreateStoreType(Context& context, const std::string& name, const std::string& plugin,
                     const std::vector<std::string>& assignments);
void CreateStore(Context& context, const std::string& name, const std::string& storeType,
                 const std::string& parameter);
void CreateFilter(Context& context, const std::string& storeType, const std::string& extension,
                  const std::string& description, bool userDefined);
// Deletes the instance; a file filter is found by its description too when one is given.
void Delete(Context& context, const Instance& instance,
            const std::optional<std::string>& description);
void Rename(Context& context, Entity kind, const std::string& oldName, const std::string& newName);
void Icon(Context& context, const std::string& storeType, const std::string& file);
void Call(Context& context, const std::string& method, const std::string& parameters);

}  // namespace zolcfg
