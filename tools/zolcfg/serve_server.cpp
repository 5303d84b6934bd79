#include "serve_server.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "refusal.h"
#include "render.h"
#include "serve_events.h"
#include "serve_router.h"
#include "session.h"
#include "system.h"

namespace zolcfg {

namespace {

// Bytes of the token, from the system's random source.
constexpr std::size_t kTokenBytes = 32;
// Connections served at once. An open event stream keeps one for as long as it is open, so only
// half of them may be streams.
constexpr std::size_t kWorkers = 16;
constexpr int kMaxEventStreams = static_cast<int>(kWorkers / 2);
// A stream hears a comment when nothing changed for this long, which keeps it open.
constexpr std::chrono::seconds kEventStreamComment{15};
// How long a connection may be idle, or take to send its request or receive its response.
constexpr time_t kKeepAliveSeconds = 2;
constexpr time_t kReadWriteSeconds = 5;
constexpr std::size_t kRequestsPerConnection = 1000;

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    hex += kDigits[value >> 4];
    hex += kDigits[value & 15];
  }
  return hex;
}

HttpRequest FromLibrary(const httplib::Request& request) {
  HttpRequest converted{request.method, request.target, {}, request.body};
  for (const auto& [name, value] : request.headers) converted.headers.emplace(name, value);
  return converted;
}

// One listening socket with its server and the thread that accepts on it.
struct Listener {
  httplib::Server server;
  std::thread thread;
};

class Service {
 public:
  explicit Service(ChangeWatcher& watcher) : watcher_(watcher) {}
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;
  ~Service() { Stop(); }

  // Binds 127.0.0.1 at `port` (0: a free one) and answers the port; throws Refusal when it cannot.
  int BindLoopback(int port);
  // Binds ::1 at the same port; nothing when the system has no IPv6 loopback or it is taken.
  void BindIpv6Loopback(int port);
  // Answers with `router` on every bound socket, each in a thread of its own, until Stop.
  void Start(Router& router);
  // Stops accepting, ends the event streams and waits for the requests being answered; again:
  // nothing.
  void Stop();

 private:
  std::unique_ptr<Listener> Made();
  void Answer(Router& router, const httplib::Request& request, httplib::Response& response);
  void Stream(httplib::Response& response);

  ChangeWatcher& watcher_;
  std::vector<std::unique_ptr<Listener>> listeners_;
  std::atomic<int> streams_{0};
};

std::unique_ptr<Listener> Service::Made() {
  auto listener = std::make_unique<Listener>();
  httplib::Server& server = listener->server;
  server.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  server.set_socket_options([](socket_t socket) { system::PrepareListeningSocket(socket); });
  server.set_tcp_nodelay(true);
  server.set_keep_alive_timeout(kKeepAliveSeconds);
  server.set_keep_alive_max_count(kRequestsPerConnection);
  server.set_read_timeout(kReadWriteSeconds);
  server.set_write_timeout(kReadWriteSeconds);
  server.set_payload_max_length(kMaxBodyBytes);
  // What the library refuses itself (a malformed request line, a body over the limit) gets the
  // error object too.
  server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&,
                                                                   httplib::Response& response) {
    if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    const HttpResponse refused =
        ErrorResponse(response.status, Refusal(std::string("the request was refused: ") +
                                               httplib::detail::status_message(response.status)));
    response.set_content(refused.body, refused.contentType);
    return httplib::Server::HandlerResponse::Handled;
  }));
  // The router catches what its handlers throw; what is left is the glue's own failure.
  server.set_exception_handler(
      [](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
        const HttpResponse failed = ErrorResponse(500, Refusal("the request failed"));
        response.status = failed.status;
        response.set_content(failed.body, failed.contentType);
      });
  return listener;
}

int Service::BindLoopback(int port) {
  std::unique_ptr<Listener> listener = Made();
  const int bound = port == 0 ? listener->server.bind_to_any_port("127.0.0.1")
                    : listener->server.bind_to_port("127.0.0.1", port) ? port
                                                                       : -1;
  if (bound <= 0)
    throw Refusal("cannot listen on 127.0.0.1:" + std::to_string(port), 0,
                  port == 0 ? "" : "the port is taken; choose another with --port, or 0");
  listeners_.push_back(std::move(listener));
  return bound;
}

void Service::BindIpv6Loopback(int port) {
  std::unique_ptr<Listener> listener = Made();
  if (listener->server.bind_to_port("::1", port)) listeners_.push_back(std::move(listener));
}

void Service::Answer(Router& router, const httplib::Request& request, httplib::Response& response) {
  HttpResponse answered = router.Answer(FromLibrary(request));
  if (answered.eventStream) return Stream(response);
  response.status = answered.status;
  for (const auto& [name, value] : answered.headers) response.headers.emplace(name, value);
  if (!answered.contentType.empty())
    response.set_content(std::move(answered.body), answered.contentType.c_str());
}

void Service::Stream(httplib::Response& response) {
  if (streams_.fetch_add(1) >= kMaxEventStreams) {
    streams_.fetch_sub(1);
    const HttpResponse refused =
        ErrorResponse(503, Refusal("too many event streams are open", 0, "close another page"));
    response.status = refused.status;
    response.set_content(refused.body, refused.contentType);
    return;
  }
  response.set_header("Cache-Control", "no-store");
  response.set_chunked_content_provider(
      "text/event-stream",
      [this, seen = watcher_.generation()](std::size_t offset, httplib::DataSink& sink) mutable {
        // The first write tells the page at once that the stream is open.
        if (offset == 0) {
          const std::string opened = ": open\n\n";
          return sink.write(opened.data(), opened.size());
        }
        const ChangeWatcher::Changes changes = watcher_.WaitAfter(seen, kEventStreamComment);
        if (changes.stopped) {
          sink.done();
          return true;
        }
        seen = changes.generation;
        const std::string text =
            changes.files.empty() ? ": still here\n\n" : ChangedEvent(changes.files);
        return sink.write(text.data(), text.size());
      },
      [this](bool) { streams_.fetch_sub(1); });
}

void Service::Start(Router& router) {
  for (const std::unique_ptr<Listener>& listener : listeners_) {
    httplib::Server& server = listener->server;
    const auto handler = [this, &router](const httplib::Request& request,
                                         httplib::Response& response) {
      Answer(router, request, response);
    };
    // Every path and method reaches the router, which answers for all of them.
    const std::string every = R"([\s\S]*)";
    server.Get(every, handler);
    server.Post(every, handler);
    server.Put(every, handler);
    server.Delete(every, handler);
    server.Patch(every, handler);
    server.Options(every, handler);
    listener->thread = std::thread([&server] {
      // A server that stops by itself (its socket failed) stops the others too.
      server.listen_after_bind();
      system::RequestStop();
    });
  }
  // Stop works on a server that is listening: wait until each is.
  for (const std::unique_ptr<Listener>& listener : listeners_) {
    while (!listener->server.is_running())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void Service::Stop() {
  watcher_.Stop();
  for (const std::unique_ptr<Listener>& listener : listeners_) listener->server.stop();
  for (const std::unique_ptr<Listener>& listener : listeners_) {
    if (listener->thread.joinable()) listener->thread.join();
  }
}

}  // namespace

int Serve(const Configuration& configuration, const ServeOptions& options,
          const std::string& version) {
  // Before any thread starts, so that the stop signals reach WaitForStop and no other thread.
  system::HoldStopRequests();
  Session session(configuration);
  ChangeWatcher watcher(configuration.storeTypes, configuration.stores);
  // Made before the service, so that it outlives the service's threads, which use it.
  std::optional<Router> router;
  Service service(watcher);
  const int port = service.BindLoopback(options.port);
  service.BindIpv6Loopback(port);
  const std::string token = Hex(system::RandomBytes(kTokenBytes));
  router.emplace(session, RouterSettings{token, port, version});
  service.Start(*router);
  const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/?token=" + token;
  PrintText(address + "\n");
  FinishOutput();
  if (options.open) {
    if (const std::optional<std::string> failed = system::OpenInBrowser(address))
      std::fprintf(stderr, "zolcfg: %s; open the address yourself\n", failed->c_str());
  }
  system::WaitForStop();
  service.Stop();
  return kExitDone;
}

}  // namespace zolcfg
