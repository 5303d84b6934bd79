// Visibility of the substitute host's own interface: everything declared with ZOLHOST_API is
// exported from libzolhost.so (the build hides all other symbols).
#pragma once

#define ZOLHOST_API __attribute__((visibility("default")))
