// zolcfg's import document: bytes read and checked as the document `import` is given.
// What must hold: nothing escapes but a refusal; a refused document's message names at least one
// problem on a line of its own, by its JSON pointer or as the document's; an accepted document's
// entries all have names and pointers into the arrays they came from, and every attribute value
// its pointer and attribute.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_require.h"
#include "import_document.h"
#include "refusal.h"

namespace {

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  try {
    CheckAccepted(zolcfg::CheckImportDocument(bytes, "document.json"));
  } catch (const zolcfg::Refusal& refused) {
    Require(NamesAProblem(refused.what()));
  }
  return 0;
}
