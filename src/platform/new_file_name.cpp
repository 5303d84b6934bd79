/*
 * Builds and recognises names purely as strings, without touching the disk. The result of
 * NewFilePrefix is what NewFileName, IsNewFileName and LockFileName take as their prefix. Each
 * generator and its recogniser share the length constants here, so a change to a format must reach
 * both.
 */
#include "platform/new_file_name.h"

#include <algorithm>
#include <cstdio>

namespace zol::platform {
namespace {

constexpr size_t kNameInNewFile = 100;
constexpr std::string_view kNewFileSuffix = ".tmp";
constexpr size_t kRandomDigits = 16;
constexpr std::string_view kTempNameAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kTempNameRandom = 6;

}  // namespace

std::string NewFilePrefix(const std::string& target, std::string_view separators,
                          bool wholeCharacters) {
  const size_t separator = target.find_last_of(separators);
  const std::string name = separator == std::string::npos ? target : target.substr(separator + 1);
  // Targets whose names agree in the first 100 bytes get the same prefix, and so the same lock
  // file name.
  size_t kept = std::min(name.size(), kNameInNewFile);
  if (wholeCharacters) {
    // A three-byte character at bytes 99 to 101 moves the cut from 100 to 99, dropping it whole.
    while (kept > 0 && kept < name.size() &&
           (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80)
      --kept;
  }
  return ".zolini-" + name.substr(0, kept) + "-";
}

std::string NewFileName(const std::string& prefix, uint64_t random) {
  char digits[kRandomDigits + 1];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(random));
  return prefix + digits + std::string(kNewFileSuffix);
}

bool IsNewFileName(std::string_view name, std::string_view prefix) {
  // The exact length comes first, so prefix, digits and suffix cannot overlap.
  if (name.size() != prefix.size() + kRandomDigits + kNewFileSuffix.size() ||
      !name.starts_with(prefix) || !name.ends_with(kNewFileSuffix))
    return false;
  for (char c : name.substr(prefix.size(), kRandomDigits)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string LockFileName(const std::string& prefix) {
  std::string name = prefix;
  // Overwrites the prefix's closing '-', so the prefix must not be empty.
  name.back() = '.';
  return name + "lock";
}

std::string TempFileName(const std::string& prefix, uint64_t random) {
  std::string name = prefix;
  // Takes base-62 digits, lowest first: 63 gives "BBAAAA".
  for (size_t i = 0; i < kTempNameRandom; ++i, random /= kTempNameAlphabet.size())
    name.push_back(kTempNameAlphabet[random % kTempNameAlphabet.size()]);
  return name;
}

bool IsTempFileName(std::string_view name, std::string_view prefix) {
  return name.size() == prefix.size() + kTempNameRandom && name.starts_with(prefix) &&
         name.substr(prefix.size()).find_first_not_of(kTempNameAlphabet) == std::string_view::npos;
}

}  // namespace zol::platform
