/*
 * Answers existence through Stat, so any failed stat counts as absent.
 */
#include "platform/env.h"

namespace zol::platform {

Env::~Env() = default;

bool Env::Exists(const std::string& path) {
  FileStamp stamp;
  return Stat(path, stamp) == FsStatus::Ok;
}

}  // namespace zol::platform
