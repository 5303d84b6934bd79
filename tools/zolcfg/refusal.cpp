/*
 * Joins a refusal's message, status and way out; without the last two, the message stands alone.
 */
#include "refusal.h"

#include <zolhost/status_names.h>

namespace zolcfg {

std::string Refusal::Line() const {
  std::string line = what();
  if (status_ != 0)
    line += ": " + zolhost::StatusName(status_) + " (" + std::to_string(status_) + ")";
  if (!wayOut_.empty()) line += "; " + wayOut_;
  return line;
}

}  // namespace zolcfg
