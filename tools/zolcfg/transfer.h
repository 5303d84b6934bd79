// The whole configuration as one JSON document, and making a configuration match one.
//
// The document: {"storetypes": [store type objects], "stores": [store objects]}. A store type
// object holds every attribute of the store type except the icon bytes (its "iconfile" says
// where they come from), file filters as {"description", "extension", "userdefined"} objects and
// its stores by name; a store object holds its name, its store type by name, its parameter and
// its protection. Store types come in name order, stores in the driver's order.
#pragma once

#include <string>

#include "commands.h"
#include "import_document.h"
#include "json_values.h"

namespace zolcfg {

// The document of the configuration as JSON text, laid out as PrintJson lays out a document (two
// spaces of indent, a line break at the end).
std::string ExportText(Context& context);
// Answers it in the context's output.
void Export(Context& context);

struct ImportOptions {
  bool prune = false;   // also delete what the document does not hold
  bool dryRun = false;  // print the plan instead of carrying it out
};

// Makes the configuration match the checked `document` (named `file` in messages): compares it
// with the configuration into a plan (import_plan.h) and carries the plan out in the context's
// driver transaction, so that the files change whole or not at all. Before it publishes, the
// configuration as it was is kept as an export document in the user's state folder
// (import_backup.h). A dry run answers the plan in the context's output and writes nothing.
// Answers the plan's steps (ImportPlan::ToJson). Throws Refusal with the problems or the refused
// step; nothing is changed then.
Json Import(Context& context, const ImportDocument& document, const std::string& file,
            const ImportOptions& options);
// Reads and checks the document in `file` ("-": standard input, import_document.h) and imports it
// as above.
void Import(Context& context, const std::string& file, const ImportOptions& options);

}  // namespace zolcfg
