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

namespace zolcfg {

// Prints the document of the configuration.
void Export(Context& context);

// Makes the configuration match the document in `file` ("-": standard input): creates the store
// types, file filters and stores it lacks, sets every attribute that differs, and with `prune`
// deletes those the document does not hold. Creating or deleting store types and creating file
// filters needs the environment flag: without it, a document that needs them is refused before
// anything is written.
void Import(Context& context, const std::string& file, bool prune);

}  // namespace zolcfg
