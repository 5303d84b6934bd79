// The zolcfg commands. Each prints its result and throws Refusal or UsageError when it cannot do
// its work.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "catalog.h"

namespace zolcfg {

class DriverTransaction;

struct Context {
  Catalog& catalog;
  bool json;  // print JSON instead of tables and texts
  bool env;   // the environment flag was given
  // The command's driver transaction: its writes reach the files when the command has done its
  // work, and not at all when it is refused.
  DriverTransaction& transaction;
};

// The entity a command works on, spelled as on the command line: "storetype", "store", "filter"
// or "manager"; UsageError for any other word.
Entity ParseKind(const std::string& word);

void List(Context& context, const std::string& what, const std::optional<std::string>& storeType);
void Show(Context& context, Entity kind, const std::vector<std::string>& names);
void Get(Context& context, Entity kind, const std::vector<std::string>& arguments);
void Set(Context& context, Entity kind, const std::vector<std::string>& arguments);
struct CreateOptions {
  std::string plugin;
  std::string type;
  std::string parameter;
  bool user = false;
};
void Create(Context& context, Entity kind, const std::vector<std::string>& arguments,
            const CreateOptions& options);
void Delete(Context& context, Entity kind, const std::vector<std::string>& arguments);
void Rename(Context& context, Entity kind, const std::string& oldName, const std::string& newName);
void Icon(Context& context, const std::string& storeType, const std::string& file);
void Call(Context& context, const std::string& method, const std::string& parameters);

}  // namespace zolcfg
