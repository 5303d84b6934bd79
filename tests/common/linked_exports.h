// The exports of a driver compiled into the program itself (the fuzz target, the fault tests),
// in the form the host kit's session takes them.
#pragma once

#include <zol/exports.h>
#include <zol/status.h>
#include <zolhost/driver_library.h>
#include <zolhost/session.h>

#include <cstdint>
#include <cstdlib>

namespace zoltest {

inline zolhost::Exports LinkedExports() {
  zolhost::Exports exports;
#define ZOLTEST_LINKED_EXPORT(Name) exports.Name = &::ZOL_102_##Name;
  ZOL_FOR_EACH_EXPORT(ZOLTEST_LINKED_EXPORT)
#undef ZOLTEST_LINKED_EXPORT
  return exports;
}

// The linked driver's exports, the driver started (DriverInit mode 0) with the substitute host as
// its module, which `host` gets and which stays for the rest of the process. Aborts when the
// driver does not start, since nothing could be tried then.
inline zolhost::Exports StartLinkedDriver(zolhost::ModuleHandle*& host) {
  zolhost::Exports exports = LinkedExports();
  host = new zolhost::ModuleHandle(zolhost::ModuleHandle::SubstituteHost());
  int32_t st = DataCache::Ok;
  exports.DriverInit(host->get(), 0, &st);
  if (st != DataCache::Ok) std::abort();
  return exports;
}

}  // namespace zoltest
