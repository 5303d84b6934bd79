// zolcfg's import: document bytes read and checked as the document `import` is given, and an
// accepted document planned and carried out against a fixed configuration, with the driver built
// into the target. What must hold: nothing escapes but a refusal; a refused document's message
// names at least one problem on a line of its own, by its JSON pointer or as the document's; an
// accepted document's entries all have names and pointers into the arrays they came from, and
// every attribute value its pointer and attribute; its plan applies without a refusal, since the
// check and the plan refuse beforehand whatever the driver would.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>

#include "catalog.h"
#include "commands.h"
#include "configuration.h"
#include "driver_transaction.h"
#include "fuzz_require.h"
#include "fuzz_tool_configuration.h"
#include "import_document.h"
#include "import_plan.h"
#include "refusal.h"
#include "render.h"
#include "session.h"

namespace {

std::optional<zolfuzz::ToolConfiguration> files;  // the fixed configuration

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

bool NamesAProblem(const std::string& message) {
  std::istringstream lines(message);
  std::string line;
  while (std::getline(lines, line)) {
    if (StartsWith(line, "  /") || StartsWith(line, "  the document")) return true;
  }
  return false;
}

void CheckAccepted(const zolcfg::ImportDocument& document) {
  for (const zolcfg::StoreTypeEntry& type : document.storeTypes) {
    Require(!type.name.empty());
    Require(StartsWith(type.pointer, "/storetypes/"));
    for (const zolcfg::AttributeEntry& attribute : type.attributes) {
      Require(attribute.attribute != nullptr);
      Require(StartsWith(attribute.pointer, type.pointer + "/"));
    }
  }
  for (const zolcfg::StoreEntry& store : document.stores) {
    Require(!store.name.empty());
    Require(StartsWith(store.pointer, "/stores/"));
  }
}

// Plans the document against the fixed configuration and carries the plan out, as
// `zolcfg --env import [--prune]` does. A refusal of the plan is the check's; one of a step is a
// problem that neither the check nor the plan saw.
void PlanAndApply(const zolcfg::ImportDocument& document, bool prune) {
  files->Reset();
  zolcfg::Session session(files->Configuration());
  zolcfg::Catalog catalog(session);
  zolcfg::DriverTransaction transaction(session);
  zolcfg::StandardOutput output;  // carrying a plan out answers nothing
  zolcfg::Context context{catalog, false, true, transaction, output};
  std::optional<zolcfg::ImportPlan> plan;
  try {
    plan.emplace(context, document, prune, "document.json");
  } catch (const zolcfg::Refusal& refused) {
    Require(NamesAProblem(refused.what()));
    return;
  }
  try {
    plan->Apply();
  } catch (const zolcfg::Refusal& refused) {
    std::fprintf(stderr, "a step was refused: %s\n", refused.Line().c_str());
    Require(false);
  }
  transaction.Commit();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  files.emplace("import");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::optional<zolcfg::ImportDocument> document;
  try {
    document = zolcfg::CheckImportDocument(bytes, "document.json");
  } catch (const zolcfg::Refusal& refused) {
    Require(NamesAProblem(refused.what()));
    return 0;
  }
  CheckAccepted(*document);
  // The last byte chooses --prune, so that deletions are planned and carried out too.
  PlanAndApply(*document, size > 0 && (data[size - 1] & 1) != 0);
  return 0;
}
