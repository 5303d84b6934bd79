// zolcfg serve's router: each input is one request, answered by the router over a host session on
// a fixed configuration, with the driver built into the target. The input's first byte chooses
// which of this server's credentials are added (Host, the token's cookie, its header, the Origin);
// the rest is the request: a method line, a target line, header lines up to an empty line, and the
// body. What must hold: the router answers every request with a status it gives for a reason
// (never a 500, which is a handler's unexpected failure), a JSON body is JSON and an error holds
// its line, nothing but 200 answers without the token, and the next request finds the driver
// object whole.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "configuration.h"
#include "fuzz_require.h"
#include "fuzz_tool_configuration.h"
#include "serve_router.h"
#include "session.h"

namespace {

const std::string kToken(64, '7');
constexpr int kPort = 4242;
const std::string kHost = "127.0.0.1:4242";

std::optional<zolfuzz::ToolConfiguration> files;  // the fixed configuration
std::optional<zolcfg::Session> session;
std::optional<zolcfg::Router> router;

// The API without its import, which keeps a backup of the configuration in the user's state
// folder outside the scratch folder (the import is fuzzed on its own, fuzz/import).
std::vector<zolcfg::ApiRoute> FuzzedRoutes() {
  std::vector<zolcfg::ApiRoute> routes;
  for (zolcfg::ApiRoute& route : zolcfg::ApiRoutes()) {
    if (route.pattern != std::vector<std::string>{"api", "import"})
      routes.push_back(std::move(route));
  }
  return routes;
}

// The next line of `text` (without its line end), taken off the front.
std::string_view Line(std::string_view& text) {
  const std::size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

zolcfg::HttpRequest RequestOf(const uint8_t* data, size_t size) {
  zolcfg::HttpRequest request;
  if (size == 0) return request;
  const uint8_t credentials = data[0];
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  request.method = std::string(Line(text));
  request.target = std::string(Line(text));
  for (std::string_view line = Line(text); !line.empty(); line = Line(text)) {
    const std::size_t colon = line.find(':');
    std::string_view value = colon == std::string_view::npos ? "" : line.substr(colon + 1);
    while (value.starts_with(' ')) value.remove_prefix(1);
    request.headers.emplace(std::string(line.substr(0, colon)), std::string(value));
  }
  request.body = std::string(text);
  if (credentials & 1) request.headers.emplace("Host", kHost);
  if (credentials & 2)
    request.headers.emplace("Cookie", std::string(zolcfg::kTokenCookie) + "=" + kToken);
  if (credentials & 4) request.headers.emplace(zolcfg::kTokenHeader, kToken);
  if (credentials & 8) request.headers.emplace("Origin", "http://" + kHost);
  return request;
}

bool Carries(const zolcfg::HttpRequest& request, const std::string& text) {
  if (request.target.find(text) != std::string::npos) return true;
  for (const auto& [name, value] : request.headers) {
    if (value.find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  files.emplace("serve");
  session.emplace(files->Configuration());
  router.emplace(*session, zolcfg::RouterSettings{kToken, kPort, "0"}, FuzzedRoutes());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each request starts from the same files; the driver reads them again as they changed.
  files->Reset();
  const zolcfg::HttpRequest request = RequestOf(data, size);
  const zolcfg::HttpResponse response = router->Answer(request);
  static const std::set<int> kGiven = {200, 201, 204, 303, 400, 401, 403, 404, 405, 413, 422};
  if (!kGiven.count(response.status))
    std::fprintf(stderr, "answered %d: %s\n", response.status, response.body.c_str());
  Require(kGiven.count(response.status) == 1);
  if (response.status != 401 && response.status != 403 && response.status != 413 &&
      response.status != 400)
    Require(Carries(request, kToken));
  if (response.contentType == zolcfg::kJsonType) {
    const zolcfg::Json body = zolcfg::Json::parse(response.body, nullptr, false);
    Require(!body.is_discarded());
    if (response.status >= 400) Require(!body["error"]["line"].get<std::string>().empty());
  }
  // The driver object is whole for the next request.
  zolcfg::HttpRequest next{"GET", "/api/manager", {}, {}};
  next.headers.emplace("Host", kHost);
  next.headers.emplace("Cookie", std::string(zolcfg::kTokenCookie) + "=" + kToken);
  Require(router->Answer(next).status == 200);
  return 0;
}
