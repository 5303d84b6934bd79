#include "serve_server.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "refusal.h"
#include "system.h"

namespace zolcfg {

namespace {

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

HttpRequest FromLibrary(const httplib::Request& request) {
  HttpRequest converted{request.method, request.target, {}, request.body};
  for (const auto& [name, value] : request.headers) converted.headers.emplace(name, value);
  return converted;
}

void Fill(httplib::Response& response, HttpResponse answered) {
  response.status = answered.status;
  for (const auto& [name, value] : answered.headers) response.headers.emplace(name, value);
  if (!answered.contentType.empty())
    response.set_content(std::move(answered.body), answered.contentType.c_str());
}

// One listening socket with its server and the thread that accepts on it.
struct Listener {
  httplib::Server server;
  std::thread thread;
};

std::unique_ptr<Listener> Made() {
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
  // The answering function catches what the handlers throw; what is left is the glue's own.
  server.set_exception_handler(
      [](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
        Fill(response, ErrorResponse(500, Refusal("the request failed")));
      });
  return listener;
}

}  // namespace

struct HttpServer::Listeners {
  explicit Listeners(ChangeWatcher& watcher) : watcher(watcher) {}

  void Stream(httplib::Response& response);

  ChangeWatcher& watcher;
  std::vector<std::unique_ptr<Listener>> bound;
  std::atomic<int> streams{0};
};

void HttpServer::Listeners::Stream(httplib::Response& response) {
  if (streams.fetch_add(1) >= kMaxEventStreams) {
    streams.fetch_sub(1);
    return Fill(response, ErrorResponse(503, Refusal("too many event streams are open", 0,
                                                     "close another page of this server")));
  }
  response.set_header("Cache-Control", "no-store");
  response.set_chunked_content_provider(
      "text/event-stream",
      [this, seen = watcher.generation()](std::size_t offset, httplib::DataSink& sink) mutable {
        // The first write tells the page at once that the stream is open.
        if (offset == 0) {
          const std::string opened = ": open\n\n";
          return sink.write(opened.data(), opened.size());
        }
        const ChangeWatcher::Changes changes = watcher.WaitAfter(seen, kEventStreamComment);
        if (changes.stopped) {
          sink.done();
          return true;
        }
        seen = changes.generation;
        const std::string text =
            changes.files.empty() ? ": still here\n\n" : ChangedEvent(changes.files);
        return sink.write(text.data(), text.size());
      },
      [this](bool) { streams.fetch_sub(1); });
}

HttpServer::HttpServer(ChangeWatcher& watcher) : listeners_(std::make_unique<Listeners>(watcher)) {}

HttpServer::~HttpServer() { Stop(); }

int HttpServer::BindLoopback(int port) {
  std::unique_ptr<Listener> listener = Made();
  const int bound = port == 0 ? listener->server.bind_to_any_port("127.0.0.1")
                    : listener->server.bind_to_port("127.0.0.1", port) ? port
                                                                       : -1;
  if (bound <= 0)
    throw Refusal("cannot listen on 127.0.0.1:" + std::to_string(port), 0,
                  port == 0 ? "" : "the port may be taken; choose another with --port, or 0");
  listeners_->bound.push_back(std::move(listener));
  return bound;
}

void HttpServer::BindIpv6Loopback(int port) {
  std::unique_ptr<Listener> listener = Made();
  if (listener->server.bind_to_port("::1", port)) listeners_->bound.push_back(std::move(listener));
}

void HttpServer::Start(Answer answer) {
  const auto handler = [this, answer](const httplib::Request& request,
                                      httplib::Response& response) {
    HttpResponse answered = answer(FromLibrary(request));
    if (answered.eventStream) return listeners_->Stream(response);
    Fill(response, std::move(answered));
  };
  for (const std::unique_ptr<Listener>& listener : listeners_->bound) {
    httplib::Server& server = listener->server;
    // Every path and method reaches the answering function, which answers for all of them.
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
  // Stop reaches a server only once it listens: wait until each does.
  for (const std::unique_ptr<Listener>& listener : listeners_->bound) {
    while (!listener->server.is_running())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void HttpServer::Stop() {
  listeners_->watcher.Stop();
  for (const std::unique_ptr<Listener>& listener : listeners_->bound) listener->server.stop();
  for (const std::unique_ptr<Listener>& listener : listeners_->bound) {
    if (listener->thread.joinable()) listener->thread.join();
  }
}

}  // namespace zolcfg
