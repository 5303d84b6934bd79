#include "serve.h"

#include <cstdio>
#include <optional>

#include "refusal.h"
#include "render.h"
#include "serve_events.h"
#include "serve_router.h"
#include "serve_server.h"
#include "session.h"
#include "system.h"

namespace zolcfg {

namespace {

// Bytes of the token, from the system's random source.
constexpr std::size_t kTokenBytes = 32;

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

}  // namespace

int Serve(const Configuration& configuration, const ServeOptions& options,
          const std::string& version) {
  // Before any thread starts, so that the stop signals reach WaitForStop and no other thread.
  system::HoldStopRequests();
  system::ShareOneMemoryPool();
  Session session(configuration);
  ChangeWatcher watcher(configuration.storeTypes, configuration.stores);
  // Made before the server, so that it outlives the server's threads, which use it.
  std::optional<Router> router;
  HttpServer server(watcher);
  const int port = server.BindLoopback(options.port);
  server.BindIpv6Loopback(port);
  // The token is shown once, in the address, and never logged.
  const std::string token = Hex(system::RandomBytes(kTokenBytes));
  router.emplace(session, RouterSettings{token, port, version});
  server.Start([&router](const HttpRequest& request) { return router->Answer(request); });
  const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/?token=" + token;
  PrintText(address + "\n");
  FinishOutput();
  if (options.open) {
    if (const std::optional<std::string> failed = system::OpenInBrowser(address))
      std::fprintf(stderr, "zolcfg: %s; open the address yourself\n", failed->c_str());
  }
  system::WaitForStop();
  server.Stop();
  return kExitDone;
}

}  // namespace zolcfg
