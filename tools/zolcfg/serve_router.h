// The HTTP side of `zolcfg serve` without sockets: one request in, one response out. The router
// checks who may ask (the Host, the token, the origin of a change), answers the page's embedded
// files, and hands the API's paths to their handlers (serve_api.h), one request at a time.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "serve_api.h"
#include "serve_http.h"

namespace zolcfg {

// The cookie that carries the token after the page's first request.
inline constexpr const char* kTokenCookie = "zolcfg-token";
// The header that carries the token on every request that changes something.
inline constexpr const char* kTokenHeader = "X-Zolcfg-Token";

// What the router answers for and with.
struct RouterSettings {
  std::string token;    // the secret of this server's address
  int port = 0;         // the port it listens on: the only one Host and Origin may name
  std::string version;  // zolcfg's version, for the page
};

class Router {
 public:
  // A router over `session` (used by one request at a time) with the API's routes, or with
  // `routes` instead.
  Router(Session& session, RouterSettings settings, std::vector<ApiRoute> routes = ApiRoutes());

  // The response to `request`. Never throws: a handler's unexpected failure is a 500 with the
  // error object, after the request's driver transaction was discarded. Safe to call from several
  // threads; the driver is asked by one at a time.
  HttpResponse Answer(const HttpRequest& request);

 private:
  // The refusal of a request to another host or with too large a body, or nothing.
  std::optional<HttpResponse> Refused(const HttpRequest& request, const std::string& host) const;
  // The response to a request to this server's `host`: the token's checks, then the page's files
  // and the API.
  HttpResponse Checked(const HttpRequest& request, const std::string& host);
  HttpResponse Static(const std::vector<std::string>& segments) const;
  // GET /api/session: the token and where the configuration is.
  HttpResponse Facts() const;
  HttpResponse Api(const HttpRequest& request, const std::vector<std::string>& segments,
                   const Query& query);

  Session& session_;
  RouterSettings settings_;
  std::vector<ApiRoute> routes_;
  std::mutex driver_;  // held while a request uses the session
};

}  // namespace zolcfg
