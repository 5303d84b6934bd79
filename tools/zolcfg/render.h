// Printing: readable tables and texts for people, JSON for scripts.
#pragma once

#include <string>
#include <vector>

#include "json_values.h"

namespace zolcfg {

// A JSON value of an attribute as one readable text: texts as they are, relations joined by
// ", ", a file filter as "Description (*.ext)", the icon as its size.
std::string Readable(const Json& value);

// Prints rows as columns padded to their widest cell (by characters), headed by `header`.
void PrintTable(const std::vector<std::string>& header,
                const std::vector<std::vector<std::string>>& rows);

// Prints the JSON document (two-space indentation) and a line break.
void PrintJson(const Json& document);

// Writes `text` to standard output as it is; throws Refusal, with the system's reason, when
// standard output takes no more.
void PrintText(const std::string& text);

// Writes out what standard output still buffers; throws Refusal, with the system's reason, when
// any of it could not be written.
void FinishOutput();

}  // namespace zolcfg
