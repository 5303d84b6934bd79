#include "serve_router.h"

#include <zol/status.h>

#include <algorithm>
#include <new>
#include <string_view>
#include <utility>

#include "catalog.h"
#include "driver_transaction.h"
#include "import_document.h"
#include "serve_assets.h"

namespace zolcfg {

namespace {

// The names a page on this machine reaches the server by.
constexpr std::string_view kLoopbackNames[] = {"127.0.0.1", "localhost", "[::1]"};

// How a refused request is told to get in.
constexpr const char* kOpenTheAddress = "open the address that zolcfg serve printed";

// Equal secrets, compared in a time that depends on their lengths only.
bool SameSecret(std::string_view given, std::string_view secret) {
  if (given.size() != secret.size()) return false;
  unsigned char differs = 0;
  for (std::size_t i = 0; i < secret.size(); ++i)
    differs |= static_cast<unsigned char>(given[i] ^ secret[i]);
  return differs == 0;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The text with its %XX escapes decoded ('+' a blank where `plusIsBlank`, as in a query).
// Throws UsageError for an escape that is not two hexadecimal digits.
std::string Decoded(std::string_view text, bool plusIsBlank) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+' && plusIsBlank) {
      out += ' ';
    } else if (text[i] != '%') {
      out += text[i];
    } else {
      const int high = i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
      const int low = high >= 0 ? HexDigit(text[i + 2]) : -1;
      if (low < 0)
        throw UsageError("the address holds a '%' that is not followed by two hex digits");
      out += static_cast<char>(high * 16 + low);
      i += 2;
    }
  }
  return out;
}

// A request target split into its path's decoded segments (after the leading '/') and its query.
struct Target {
  std::vector<std::string> segments;
  Query query;
};

Target Split(std::string_view target) {
  Target split;
  const std::size_t question = target.find('?');
  std::string_view path = target.substr(0, question);
  if (!path.starts_with('/')) throw UsageError("the address's path does not begin with '/'");
  path.remove_prefix(1);
  for (;;) {
    const std::size_t slash = path.find('/');
    split.segments.push_back(Decoded(path.substr(0, slash), false));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  if (question == std::string_view::npos) return split;
  std::string_view query = target.substr(question + 1);
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const std::size_t equals = pair.find('=');
    if (!pair.empty())
      split.query.emplace(Decoded(pair.substr(0, equals), true),
                          equals == std::string_view::npos
                              ? std::string()
                              : Decoded(pair.substr(equals + 1), true));
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return split;
}

// The value of the header when the request has it exactly once.
const std::string* OneHeader(const Headers& headers, const std::string& name) {
  const auto [first, last] = headers.equal_range(name);
  if (first == last || std::next(first) != last) return nullptr;
  return &first->second;
}

// The value of the cookie `name` among the request's cookies; empty when it has none.
std::string Cookie(const Headers& headers, std::string_view name) {
  const auto [first, last] = headers.equal_range("Cookie");
  for (auto header = first; header != last; ++header) {
    std::string_view cookies = header->second;
    while (!cookies.empty()) {
      const std::size_t semicolon = cookies.find(';');
      std::string_view cookie = cookies.substr(0, semicolon);
      while (cookie.starts_with(' ')) cookie.remove_prefix(1);
      if (cookie.starts_with(name) && cookie.substr(name.size()).starts_with('='))
        return std::string(cookie.substr(name.size() + 1));
      if (semicolon == std::string_view::npos) break;
      cookies.remove_prefix(semicolon + 1);
    }
  }
  return {};
}

bool Reads(const std::string& method) { return method == "GET" || method == "HEAD"; }

HttpResponse Refuse(int status, const std::string& what, const std::string& wayOut = {}) {
  return ErrorResponse(status, Refusal(what, 0, wayOut));
}

// The response to a request for the methods in `allowed` only.
HttpResponse MethodNotAllowed(const std::string& method, const std::string& allowed) {
  HttpResponse response =
      Refuse(405, "the method " + method + " is not answered here", "this path takes " + allowed);
  response.headers.emplace_back("Allow", allowed);
  return response;
}

bool Matches(const std::vector<std::string>& pattern, const std::vector<std::string>& segments,
             std::vector<std::string>& names) {
  if (pattern.size() != segments.size()) return false;
  names.clear();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == "*") {
      names.push_back(segments[i]);
    } else if (pattern[i] != segments[i]) {
      return false;
    }
  }
  return true;
}

// The body's JSON value (null when there is none), nested at most as deeply as an import
// document may be; throws UsageError saying why it is not JSON.
Json BodyJson(const std::string& body) {
  if (body.empty()) return Json();
  struct TooDeep {};
  try {
    return Json::parse(body, [](int depth, Json::parse_event_t, Json&) {
      if (depth > kMaxDocumentDepth) throw TooDeep{};
      return true;
    });
  } catch (const TooDeep&) {
    throw UsageError("the body nests arrays and objects deeper than " +
                     std::to_string(kMaxDocumentDepth) + " levels");
  } catch (const Json::exception& e) {
    throw UsageError(std::string("the body is not JSON: ") + e.what());
  }
}

// What every response carries: nothing of it is kept, framed or sniffed into another type.
void AddCommonHeaders(HttpResponse& response) {
  response.headers.emplace_back("Cache-Control", "no-store");
  response.headers.emplace_back("X-Content-Type-Options", "nosniff");
  response.headers.emplace_back("X-Frame-Options", "DENY");
  response.headers.emplace_back("Referrer-Policy", "no-referrer");
}

}  // namespace

Router::Router(Session& session, RouterSettings settings, std::vector<ApiRoute> routes)
    : session_(session), settings_(std::move(settings)), routes_(std::move(routes)) {}

std::optional<HttpResponse> Router::Refused(const HttpRequest& request,
                                            const std::string& host) const {
  // A page of another site reaches this server through a name of its own that resolves to the
  // loopback (DNS rebinding): its Host is that name.
  const std::string port = ":" + std::to_string(settings_.port);
  const bool loopback =
      std::any_of(std::begin(kLoopbackNames), std::end(kLoopbackNames),
                  [&](std::string_view name) { return host == std::string(name) + port; });
  if (!loopback)
    return Refuse(403, "the request is addressed to \"" + host + "\", not to this server",
                  kOpenTheAddress);
  if (request.body.size() > kMaxBodyBytes)
    return Refuse(
        413, "the request's body is larger than " + std::to_string(kMaxBodyBytes >> 20) + " MiB");
  return std::nullopt;
}

HttpResponse Router::Answer(const HttpRequest& request) {
  HttpResponse response;
  try {
    const std::string* host = OneHeader(request.headers, "Host");
    if (std::optional<HttpResponse> refused = Refused(request, host != nullptr ? *host : "")) {
      response = std::move(*refused);
    } else {
      response = Checked(request, *host);
    }
  } catch (const UsageError& e) {
    response = Refuse(400, e.what());
  } catch (const std::bad_alloc&) {
    response = Refuse(500, "out of memory");
  } catch (const std::exception& e) {
    response = Refuse(500, std::string("the request failed: ") + e.what());
  } catch (...) {
    response = Refuse(500, "the request failed");
  }
  AddCommonHeaders(response);
  return response;
}

HttpResponse Router::Checked(const HttpRequest& request, const std::string& host) {
  const Target target = Split(request.target);
  const auto queryToken = target.query.find("token");
  // The printed address: its token becomes the cookie that every later request carries.
  if (target.segments == std::vector<std::string>{""} && queryToken != target.query.end() &&
      Reads(request.method)) {
    if (!SameSecret(queryToken->second, settings_.token))
      return Refuse(401, "the address's token is not this server's", kOpenTheAddress);
    HttpResponse response;
    response.status = 303;
    response.headers.emplace_back("Location", "/");
    response.headers.emplace_back("Set-Cookie", std::string(kTokenCookie) + "=" + settings_.token +
                                                    "; HttpOnly; SameSite=Strict; Path=/");
    return response;
  }
  const std::string cookie = Cookie(request.headers, kTokenCookie);
  if (!SameSecret(cookie, settings_.token) &&
      !(queryToken != target.query.end() && SameSecret(queryToken->second, settings_.token)))
    return Refuse(401, "the request carries no token of this server", kOpenTheAddress);
  if (!Reads(request.method)) {
    // A change needs what a form or image of another site cannot send: the token in a header,
    // and, when the browser names the page that sends it, this server's own origin.
    const std::string* header = OneHeader(request.headers, kTokenHeader);
    if (header == nullptr || !SameSecret(*header, settings_.token))
      return Refuse(401,
                    std::string("a change needs the token in the ") + kTokenHeader + " header");
    if (request.headers.count("Origin") > 0) {
      const std::string* origin = OneHeader(request.headers, "Origin");
      if (origin == nullptr || *origin != "http://" + host)
        return Refuse(403, "a change from \"" + (origin != nullptr ? *origin : "") +
                               "\", not from this server's page, is refused");
    }
  }
  if (!target.segments.empty() && target.segments[0] == "api")
    return Api(request, target.segments, target.query);
  if (!Reads(request.method)) return MethodNotAllowed(request.method, "GET, HEAD");
  return Static(target.segments);
}

HttpResponse Router::Static(const std::vector<std::string>& segments) const {
  std::string path;
  for (const std::string& segment : segments) path += (path.empty() ? "" : "/") + segment;
  if (path.empty()) path = "index.html";
  for (const WebAsset& asset : WebAssets()) {
    if (asset.path != path) continue;
    HttpResponse response;
    response.contentType = asset.contentType;
    response.body = asset.bytes;
    return response;
  }
  return Refuse(404, "the page has no file \"" + path + "\"");
}

HttpResponse Router::Facts() const {
  const Configuration& configuration = session_.configuration();
  const auto utf8 = [](const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
  };
  return JsonResponse(200, Json{{"token", settings_.token},
                                {"env", configuration.env},
                                {"dir", utf8(configuration.storeTypes.parent_path())},
                                {"storetypesfile", utf8(configuration.storeTypes)},
                                {"storesfile", utf8(configuration.stores)},
                                {"version", settings_.version}});
}

HttpResponse Router::Api(const HttpRequest& request, const std::vector<std::string>& segments,
                         const Query& query) {
  // Two paths ask nothing of the driver: what the page is told of its server, and the stream of
  // changes, which the server writes itself.
  for (const char* own : {"session", "events"}) {
    if (segments != std::vector<std::string>{"api", own}) continue;
    if (!Reads(request.method)) return MethodNotAllowed(request.method, "GET, HEAD");
    if (std::string_view(own) == "session") return Facts();
    HttpResponse stream;
    stream.eventStream = true;
    return stream;
  }
  std::vector<std::string> names;
  const ApiRoute* route = nullptr;
  std::string allowed;
  const std::string method = request.method == "HEAD" ? "GET" : request.method;
  for (const ApiRoute& candidate : routes_) {
    if (!Matches(candidate.pattern, segments, names)) continue;
    if (candidate.method == method) {
      route = &candidate;
      break;
    }
    allowed += (allowed.empty() ? "" : ", ") + candidate.method;
  }
  if (route == nullptr && allowed.empty()) return Refuse(404, "the API has no path like this");
  if (route == nullptr) return MethodNotAllowed(request.method, allowed);
  Matches(route->pattern, segments, names);
  const Json body =
      Reads(request.method) || request.method == "DELETE" ? Json() : BodyJson(request.body);

  std::lock_guard lock(driver_);
  try {
    Catalog catalog(session_);
    // Each request is one state of the files: what it writes is published when it has done its
    // work, and discarded when anything throws, so that the next request finds the driver
    // object as it was.
    DriverTransaction transaction(session_);
    CollectedOutput output;
    Context context{catalog, true, session_.configuration().env, transaction, output};
    ApiCall call{context, output, names, query, body, request.body};
    HttpResponse response = route->handler(call);
    transaction.Commit();
    return response;
  } catch (const DocumentRefused& refused) {
    Json error = ErrorObject(refused);
    Json problems = Json::array();
    for (const Problem& problem : refused.problems())
      problems.push_back({{"pointer", problem.pointer}, {"problem", problem.message}});
    error["error"]["problems"] = std::move(problems);
    return JsonResponse(422, error);
  } catch (const NotFound& refused) {
    return ErrorResponse(404, refused);
  } catch (const Refusal& refused) {
    return ErrorResponse(refused.status() == DataCache::ErrUnknownAttribute ? 404 : 422, refused);
  } catch (const DriverStatus& failed) {
    return ErrorResponse(422, Refusal("the driver refused", failed.status, {}, failed.cause));
  }
}

}  // namespace zolcfg
