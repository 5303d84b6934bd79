// The methods "TransactionBegin", "TransactionCommit" and "TransactionDiscard": the writes a
// driver object makes between the first and one of the others reach the configuration files
// together or not at all, each file replaced once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ini/ini_files.h"
#include "ini/transaction.h"
#include "support/string_base.h"

namespace PLUGIN {

inline constexpr std::u16string_view kTransactionBeginMethod = u"TransactionBegin";
inline constexpr std::u16string_view kTransactionCommitMethod = u"TransactionCommit";
inline constexpr std::u16string_view kTransactionDiscardMethod = u"TransactionDiscard";

// The open transaction of one driver object, if any. A method's parameters are ignored; its
// result text is empty on success, and on a failure "<failure>cause</failure>" with
// "<file>path</file>" when one file is to blame.
class DriverTransaction {
 public:
  // Opens a transaction of `files` and takes the locks of the configuration files `paths` at once
  // (the engine's lock deadline applies). 0, or 65 when one is open already or a lock could not be
  // taken (nothing is then open; the text names the file whose lock failed).
  int32_t Begin(zol::ini::IniFiles& files, std::vector<std::string> paths,
                orv::plinth::StringBase& text);
  // Publishes the open transaction's changes and ends it. 0, or 65 when none is open or a file
  // could not be published (the files are then as they were before it).
  int32_t Commit(orv::plinth::StringBase& text);
  // Ends the open transaction without writing anything. 0, or 65 when none is open.
  int32_t Discard(orv::plinth::StringBase& text);

  // The open transaction, or null: the driver object makes it active around every request.
  zol::ini::Transaction* active() const noexcept { return open_.get(); }

  // 65, with the failure text of `cause` (and `path` when not empty) in `text`: also for a method
  // the driver object refuses before it reaches the transaction.
  static int32_t Refuse(std::string_view cause, orv::plinth::StringBase& text,
                        const std::string& path = {});

 private:
  std::unique_ptr<zol::ini::Transaction> open_;
};

}  // namespace PLUGIN
