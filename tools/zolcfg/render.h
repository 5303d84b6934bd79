// Printing: readable tables and texts for people, JSON for scripts, and where a command's answer
// goes.
#pragma once

#include <string>
#include <vector>

#include "json_values.h"

namespace zolcfg {

// A JSON value of an attribute as one readable text: texts as they are, relations joined by
// ", ", a file filter as "Description (*.ext)", the icon as its size.
std::string Readable(const Json& value);

// Rows as columns padded to their widest cell (by characters), headed by `header`, one line each.
std::string Table(const std::vector<std::string>& header,
                  const std::vector<std::vector<std::string>>& rows);

// Where a command puts its answer: a JSON document, or text (or bytes) as they are. The command
// line prints it (StandardOutput); the server keeps it for the response.
class Output {
 public:
  virtual ~Output() = default;
  virtual void Json(const zolcfg::Json& document) = 0;
  virtual void Text(const std::string& text) = 0;
};

// Standard output: JSON with PrintJson, text with PrintText.
class StandardOutput final : public Output {
 public:
  void Json(const zolcfg::Json& document) override;
  void Text(const std::string& text) override;
};

// Prints the JSON document (two-space indentation) and a line break.
void PrintJson(const Json& document);

// Writes `text` to standard output as it is; throws Refusal, with the system's reason, when
// standard output takes no more.
void PrintText(const std::string& text);

// Writes out what standard output still buffers; throws Refusal, with the system's reason, when
// any of it could not be written.
void FinishOutput();

}  // namespace zolcfg
