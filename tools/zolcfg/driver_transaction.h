// A driver transaction held by zolcfg: the driver object's writes from its start reach the
// configuration files together when it is committed, and not at all otherwise.
#pragma once

#include <string>

#include "session.h"

namespace zolcfg {

class DriverTransaction {
 public:
  // Opens the transaction; the driver takes the configuration files' locks now. Throws Refusal
  // with the driver's cause when it cannot (another program holds a lock past its deadline).
  explicit DriverTransaction(Session& session);
  DriverTransaction(const DriverTransaction&) = delete;
  DriverTransaction& operator=(const DriverTransaction&) = delete;
  // Discards the transaction unless it was committed.
  ~DriverTransaction();

  // Publishes what the transaction wrote (nothing after Discard). Throws Refusal naming the cause
  // and the file when a file could not be replaced; the files are then as they were.
  void Commit();
  // Ends the transaction without writing anything.
  void Discard() noexcept;

 private:
  Session& session_;
  bool open_ = false;
};

}  // namespace zolcfg
