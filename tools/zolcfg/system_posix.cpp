#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "system.h"

namespace zolcfg::system {
namespace fs = std::filesystem;

const char* const kDriverFileName = "libzolConfiguration.so";
const char* const kTemporaryFolder = "$TMPDIR, else /tmp";
namespace {

// Why the variable names no folder: it is not set, or it is not an absolute path (a relative one
// would name another folder in every working folder, so it is passed over).
std::string Unusable(const char* name, const char* value) {
  if (value == nullptr || *value == '\0') return std::string(name) + " is not set";
  return std::string(name) + " is \"" + value + "\", not an absolute path";
}

}  // namespace

UserFolder UserConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && *xdg == '/') return {fs::path(xdg) / "zol", {}};
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home == '/') return {fs::path(home) / ".config" / "zol", {}};
  return {{}, Unusable("XDG_CONFIG_HOME", xdg) + ", " + Unusable("HOME", home)};
}

std::optional<fs::path> UserStateFolder() {
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && *xdg == '/')
    return fs::path(xdg) / "zol";
  if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/')
    return fs::path(home) / ".local" / "state" / "zol";
  return std::nullopt;
}

std::optional<std::string> FolderUnusable(const fs::path& folder) {
  if (access(folder.c_str(), R_OK | W_OK | X_OK) == 0) return std::nullopt;
  return std::strerror(errno);
}

std::optional<std::string> FileUnreadable(const fs::path& file) {
  if (access(file.c_str(), R_OK) == 0) return std::nullopt;
  return std::strerror(errno);
}

fs::path ThisProgramFolder() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : self.parent_path();
}

namespace {

std::unique_ptr<icu::Collator> OpenCollator(const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
  if (U_FAILURE(status) || !collator) throw std::runtime_error("no collation for comparing names");
  collator->setStrength(icu::Collator::SECONDARY);
  return collator;
}

bool IgnoresCase(const icu::Collator& collator) {
  UErrorCode status = U_ZERO_ERROR;
  return collator.compare(u"a", 1, u"A", 1, status) == UCOL_EQUAL && U_SUCCESS(status);
}

// The locale's collation; the root collation where the locale's own tells case apart, as the C and
// POSIX locales' en_US_POSIX does (known by name, so that its collation is not loaded to be
// dropped).
const icu::Collator& NameCollator() {
  static const std::unique_ptr<icu::Collator> collator = [] {
    const icu::Locale& locale = icu::Locale::getDefault();
    if (std::strcmp(locale.getName(), "en_US_POSIX") == 0)
      return OpenCollator(icu::Locale::getRoot());
    std::unique_ptr<icu::Collator> opened = OpenCollator(locale);
    if (!IgnoresCase(*opened)) opened = OpenCollator(icu::Locale::getRoot());
    return opened;
  }();
  return *collator;
}

}  // namespace

int CompareNamesInUserLocale(std::u16string_view a, std::u16string_view b) {
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult result = NameCollator().compare(
      a.data(), static_cast<int32_t>(a.size()), b.data(), static_cast<int32_t>(b.size()), status);
  if (U_FAILURE(status)) return a.compare(b) < 0 ? -1 : a == b ? 0 : 1;
  return result == UCOL_LESS ? -1 : result == UCOL_EQUAL ? 0 : 1;
}

}  // namespace zolcfg::system
