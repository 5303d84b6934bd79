// Splitting and joining paths where "/" is the only separator; the user's folder for temporary
// files.
#include "platform/env.h"

#include <unistd.h>

namespace zol::platform {

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string JoinFolder(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string UserTempFolder(const std::string& tempFolder) {
  std::string folder = tempFolder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return JoinFolder(folder, "zolConfiguration-" + std::to_string(::geteuid()));
}

}  // namespace zol::platform
