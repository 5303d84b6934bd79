// The JSON API of `zolcfg serve`: each path and method runs the zolcfg command of the same name
// (commands.h, transfer.h) and answers the JSON that `zolcfg --json` prints for it.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands.h"
#include "json_values.h"
#include "render.h"
#include "serve_http.h"

namespace zolcfg {

// A request's query parameters, decoded; the first value of each name.
using Query = std::map<std::string, std::string>;

// What a command answered, kept for the response rather than printed.
class CollectedOutput final : public Output {
 public:
  void Json(const zolcfg::Json& document) override { json_ = document; }
  void Text(const std::string& text) override { text_ += text; }

  // The JSON answered last; throws std::logic_error when the command answered none.
  const zolcfg::Json& json() const;
  const std::string& text() const noexcept { return text_; }
  // Forgets what was answered, for the next command of the same request.
  void Clear() {
    json_.reset();
    text_.clear();
  }

 private:
  std::optional<zolcfg::Json> json_;
  std::string text_;
};

// One API request as a handler sees it.
struct ApiCall {
  Context& context;  // JSON answers, collected in `output`
  CollectedOutput& output;
  const std::vector<std::string>& names;  // the path's name segments ("*" of the pattern), decoded
  const Query& query;
  const Json& body;  // the body's JSON value; null for a request without one
  const std::string& rawBody;
};

using ApiHandler = std::function<HttpResponse(ApiCall&)>;

// One path and method of the API over the driver: the pattern's segments are literal, or "*" for
// a name. Each request runs in a driver transaction of its own, committed when the handler
// answers and discarded when it throws.
struct ApiRoute {
  std::string method;
  std::vector<std::string> pattern;
  ApiHandler handler;
};

// Every route of the API over the driver (see docs/zolcfg.md, "serve").
std::vector<ApiRoute> ApiRoutes();

// A text field of the request's JSON body; throws UsageError naming the field when the body is
// not an object or the field is missing (and not `optional`) or not a text.
std::string TextField(const Json& body, const char* field, bool optional = false);

}  // namespace zolcfg
