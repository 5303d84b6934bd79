/*
 * Builds the JSON answers of the server: a refusal becomes an error object, which is then
 * serialized into a response with its status. Header names are ordered here without letter case,
 * so a lookup finds "host" as "Host".
 */
#include "serve_http.h"

#include <zolhost/status_names.h>

#include <algorithm>
#include <cctype>

namespace zolcfg {

bool HeaderNameLess::operator()(const std::string& a, const std::string& b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // The casts matter: std::tolower is undefined for a negative char other than EOF.
    return std::tolower(static_cast<unsigned char>(x)) <
           std::tolower(static_cast<unsigned char>(y));
  });
}

HttpResponse JsonResponse(int status, const Json& document) {
  HttpResponse response;
  response.status = status;
  response.contentType = kJsonType;
  // Texts the driver gives are UTF-16 made UTF-8; a lone surrogate would stop dump() otherwise.
  response.body = document.dump(-1, ' ', false, Json::error_handler_t::replace);
  return response;
}

Json ErrorObject(const Refusal& refusal) {
  // Code 0 stands for no status: "status" is then empty, while "code" is still sent as 0.
  const int32_t code = refusal.status();
  return Json{{"error",
               {{"line", refusal.Line()},
                {"what", refusal.what()},
                {"status", code != 0 ? zolhost::StatusName(code) : std::string()},
                {"code", code},
                {"cause", refusal.cause()},
                {"wayout", refusal.wayOut()}}}};
}

HttpResponse ErrorResponse(int status, const Refusal& refusal) {
  return JsonResponse(status, ErrorObject(refusal));
}

}  // namespace zolcfg
