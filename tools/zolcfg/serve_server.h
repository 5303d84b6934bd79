// The sockets of `zolcfg serve`: HTTP servers on the loopback addresses (cpp-httplib) that hand
// every request to one answering function and write the event streams it asks for. Knows nothing
// of the driver.
#pragma once

#include <functional>
#include <memory>

#include "serve_events.h"
#include "serve_http.h"

namespace zolcfg {

class HttpServer {
 public:
  using Answer = std::function<HttpResponse(const HttpRequest&)>;

  // Event streams hear of changes from `watcher`, which must outlive the server.
  explicit HttpServer(ChangeWatcher& watcher);
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;
  // Stops first.
  ~HttpServer();

  // Binds 127.0.0.1 at `port` (0: a free one) and answers the port bound; throws Refusal when it
  // cannot.
  int BindLoopback(int port);
  // Binds ::1 at the same port; nothing when the system has no IPv6 loopback or the port is taken
  // there.
  void BindIpv6Loopback(int port);
  // Answers every request on every bound address with `answer` (from several threads at once),
  // until Stop. A request that `answer` marks as the event stream gets one. Returns once every
  // address is accepting.
  void Start(Answer answer);
  // Stops accepting, ends the event streams (and `watcher`'s watching) and waits for the requests
  // being answered. Once started, a server that stops by itself calls system::RequestStop.
  void Stop();

 private:
  struct Listeners;
  std::unique_ptr<Listeners> listeners_;
};

}  // namespace zolcfg
