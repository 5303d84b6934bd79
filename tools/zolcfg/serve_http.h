// One HTTP request and its response as `zolcfg serve` handles them, whatever carries them, and
// the answers every part of the server gives: JSON, and the error object of a refusal. It includes
// nothing of the driver's interface, whose declarations clash with the system's socket headers.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "json.h"
#include "refusal.h"

namespace zolcfg {

// Header names compared without letter case, as HTTP compares them.
struct HeaderNameLess {
  bool operator()(const std::string& a, const std::string& b) const;
};
using Headers = std::multimap<std::string, std::string, HeaderNameLess>;

struct HttpRequest {
  std::string method;  // "GET", "POST", ...
  std::string target;  // as the request line gives it: the path percent-encoded, then "?query"
  Headers headers;
  std::string body;
};

struct HttpResponse {
  int status = 200;
  std::string contentType;  // empty: no body
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // The request is for the event stream (serve_events.h), which the server then writes; the
  // router has checked that it may be opened.
  bool eventStream = false;
};

// Bodies above this size are refused (413) before anything reads them.
inline constexpr std::size_t kMaxBodyBytes = std::size_t{16} << 20;

inline constexpr const char* kJsonType = "application/json; charset=utf-8";

// `document` as the response's JSON body with that status.
HttpResponse JsonResponse(int status, const Json& document);

// The error object of a refusal: {"error": {"line", "what", "status", "code", "cause", "wayout"}},
// where "line" is the refusal's one line as zolcfg prints it and the others its parts.
Json ErrorObject(const Refusal& refusal);
// The refusal's error object with that status.
HttpResponse ErrorResponse(int status, const Refusal& refusal);

}  // namespace zolcfg
