// Unique temporary files and whole-file writes.
#pragma once

#include <string>
#include <string_view>

namespace zol::platform {

// Creates a new empty file "<folder>/<prefix>XXXXXX" with a unique name and mode 0600, and
// answers its path; empty when it cannot be created.
std::string CreateUniqueTempFile(const std::string& folder, const std::string& prefix);

// Creates or truncates the file at `path` (new files get mode 0666 less the umask) and writes
// `bytes`. True only when every byte was written and the file closed cleanly; on failure a file
// left partly written is removed, so that no truncated copy can pass for a complete one.
bool WriteFileReplacing(const std::string& path, std::string_view bytes);

// Removes the file at `path`; true when it is gone.
bool RemoveFile(const std::string& path);

}  // namespace zol::platform
