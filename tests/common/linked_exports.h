// The exports of a driver compiled into the program itself (the fuzz target, the fault tests),
// in the form the host kit's session takes them.
#pragma once

#include <zol/exports.h>
#include <zolhost/session.h>

namespace zoltest {

inline zolhost::Exports LinkedExports() {
  zolhost::Exports exports;
#define ZOLTEST_LINKED_EXPORT(Name) exports.Name = &::ZOL_102_##Name;
  ZOL_FOR_EACH_EXPORT(ZOLTEST_LINKED_EXPORT)
#undef ZOLTEST_LINKED_EXPORT
  return exports;
}

}  // namespace zoltest
