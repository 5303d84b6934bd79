// Splitting and joining Windows paths: "\" and "/" both separate, a drive ("C:") or a leading
// separator starts the path.
#include "platform/env.h"

namespace zol::platform {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The length of a drive prefix "X:" at the start of `path`, else 0.
size_t DriveLength(const std::string& path) {
  const bool letter =
      !path.empty() && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return letter && path.size() >= 2 && path[1] == ':' ? 2 : 0;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const size_t separator = path.find_last_of("\\/");
  const size_t drive = DriveLength(path);
  if (separator == std::string::npos) return drive ? path.substr(0, drive) : ".";
  // The root of a drive or of the current drive keeps its separator: "C:" alone would name the
  // drive's current directory.
  if (separator == drive) return path.substr(0, drive + 1);
  return path.substr(0, separator);
}

std::string JoinFolder(const std::string& folder, const std::string& name) {
  // After a separator, and after a bare drive ("C:" joined gives "C:name", as the system reads it).
  if ((!folder.empty() && IsSeparator(folder.back())) ||
      (folder.size() == 2 && DriveLength(folder) == 2))
    return folder + name;
  return folder + "\\" + name;
}

std::string UserTempFolder(const std::string& tempFolder) {
  return JoinFolder(tempFolder, "zolConfiguration");
}

}  // namespace zol::platform
