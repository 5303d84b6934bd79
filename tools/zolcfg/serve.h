// `zolcfg serve`: the configuration as a web page on the loopback addresses, served until a stop
// request (SIGINT, SIGTERM) ends it.
#pragma once

#include <string>

#include "configuration.h"

namespace zolcfg {

struct ServeOptions {
  int port = 0;       // 0: a free port
  bool open = false;  // start the user's browser on the address
};

// Starts the driver with `configuration`, listens on 127.0.0.1 (and ::1 where the system has
// it) at the port, prints the address with a fresh token on standard output and answers requests
// (serve_router.h) until a stop request; then ends the driver and answers the exit code.
// `version` is what the page is told. Throws Refusal when the driver does not start, the port
// cannot be listened on or standard output takes no address.
int Serve(const Configuration& configuration, const ServeOptions& options,
          const std::string& version);

}  // namespace zolcfg
