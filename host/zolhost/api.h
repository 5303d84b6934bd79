// Visibility of the substitute host's own interface: everything declared with ZOLHOST_API is
// exported from libzolhost.so or zolhost.dll (the build hides all other symbols). On Windows the
// library's own build exports it and every user imports it.
#pragma once

#if defined(_WIN32) && defined(ZOLHOST_BUILDING)
#define ZOLHOST_API __declspec(dllexport)
#elif defined(_WIN32)
#define ZOLHOST_API __declspec(dllimport)
#else
#define ZOLHOST_API __attribute__((visibility("default")))
#endif
