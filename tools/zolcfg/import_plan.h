// What an import does to the configuration, as a list of steps worked out before anything is
// written: shown by `import --dry-run`, carried out by `import`.
#pragma once

#include <string>
#include <vector>

#include "json_values.h"
#include "commands.h"
#include "import_document.h"

namespace zolcfg {

// One step. Creations and changes come before deletions; a store type's attributes follow its
// creation, its file filters its attributes, its default file filter its filters; the stores come
// after the store types they name.
struct PlanStep {
  enum class Action { Create, Set, Delete };
  enum class Target { StoreType, Filter, Store };
  PlanStep(Action action, Target target, std::u16string owner,
           const AttributeInfo* attribute = nullptr, Json from = {}, Json to = {})
      : action(action),
        target(target),
        owner(std::move(owner)),
        attribute(attribute),
        from(std::move(from)),
        to(std::move(to)) {}

  Action action;
  Target target;
  std::u16string owner;  // the store type (also of a file filter) or the store
  // Set: the attribute with its value now (null: not known before the owner is created) and the
  // value it gets.
  const AttributeInfo* attribute = nullptr;
  Json from;
  Json to;
  FilterEntry filter;                        // a file filter's step
  std::optional<FilterEntry> defaultFilter;  // Set of "defaultfilefilter": none clears it
  const AttributeEntry* value = nullptr;     // Set of any other attribute
  std::u16string storeType;                  // Create of a store: its store type
  std::u16string parameter;                  // Create of a store: its parameter
};

class ImportPlan {
 public:
  // Compares `document` with the configuration that `context` reaches. With `prune` the stores,
  // store types and file filters the document does not hold are deleted. Throws Refusal, naming
  // `file` and listing every problem, when a step would be refused for a reason known now (a store
  // type or file filter to create, or a store type to delete, without the environment flag; a
  // store naming a store type that neither the document nor the configuration holds, or one that
  // --prune deletes; a store whose store type would change; a default file filter the store type
  // lacks). `document` must outlive the plan.
  ImportPlan(Context& context, const ImportDocument& document, bool prune, const std::string& file);

  const std::vector<PlanStep>& steps() const noexcept { return steps_; }

  // The steps one a line, as a diff shows them: "+" creates, "~" sets, "-" deletes.
  std::string Text() const;
  // The steps as a JSON array of {"action", "kind", "name", ...} objects.
  Json ToJson() const;
  // Carries the steps out in order. Throws Refusal naming the step the driver refused.
  void Apply();

 private:
  void PlanStoreType(const StoreTypeEntry& entry, Problems& problems);
  void PlanStore(const StoreEntry& entry, Problems& problems);
  void PlanDeletions(Problems& problems);

  Context& context_;
  const ImportDocument& document_;
  bool prune_;
  std::vector<PlanStep> steps_;
  std::vector<PlanStep> deletions_;
  std::vector<std::pair<std::u16string, Handle>> storeTypes_;  // sorted by name
  std::vector<std::pair<std::u16string, Json>> stores_;        // name, current values by attribute
  std::vector<std::u16string> documentStoreTypes_;             // the document's names, sorted
  std::vector<std::u16string> documentStores_;
};

}  // namespace zolcfg
