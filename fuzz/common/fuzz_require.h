// The fuzz targets' check: a broken rule stops the run at once, naming the rule and its line, so
// that libFuzzer keeps the input that broke it.
#pragma once

#include <cstdio>
#include <cstdlib>

#define Require(condition)                                                   \
  do {                                                                       \
    if (!(condition)) {                                                      \
      std::fprintf(stderr, "broken at line %d: %s\n", __LINE__, #condition); \
      std::abort();                                                          \
    }                                                                        \
  } while (false)
