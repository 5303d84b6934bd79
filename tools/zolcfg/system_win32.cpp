#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/win32_text.h"
#include "system.h"

namespace zolcfg::system {
namespace fs = std::filesystem;

const char* const kDriverFileName = "zolConfiguration.dll";
const char* const kTemporaryFolder = "%TMP%, else %TEMP%";

UserFolder UserConfigFolder() {
  const wchar_t* appData = _wgetenv(L"APPDATA");
  if (appData == nullptr || *appData == L'\0') return {{}, "APPDATA is not set"};
  const fs::path folder(appData);
  // A relative path would name another folder in every working folder.
  if (!folder.is_absolute()) {
    const std::u8string text = folder.u8string();
    return {{},
            "APPDATA is \"" + std::string(text.begin(), text.end()) + "\", not an absolute path"};
  }
  return {folder / "zol", {}};
}

std::optional<fs::path> UserStateFolder() {
  const wchar_t* localAppData = _wgetenv(L"LOCALAPPDATA");
  if (localAppData == nullptr || *localAppData == L'\0') return std::nullopt;
  return fs::path(localAppData) / "zol";
}

namespace {

// The system's message for `error`, or its number when the system has no text for it.
std::string Reason(DWORD error) {
  const std::string message = zol::platform::SystemMessage(error);
  return message.empty() ? "error " + std::to_string(error) : message;
}

// Opening is the test: Windows grants or refuses access on open, and file attributes alone do
// not tell what the folder's access list allows.
std::optional<std::string> Opens(const fs::path& path, DWORD access, DWORD flags) {
  HANDLE handle =
      CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Reason(GetLastError());
  CloseHandle(handle);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> FolderUnusable(const fs::path& folder) {
  return Opens(folder, FILE_LIST_DIRECTORY | FILE_ADD_FILE, FILE_FLAG_BACKUP_SEMANTICS);
}

std::optional<std::string> FileUnreadable(const fs::path& file) {
  return Opens(file, GENERIC_READ, FILE_ATTRIBUTE_NORMAL);
}

fs::path ThisProgramFolder() {
  // GetModuleFileNameW cuts a path that does not fit and says so by filling the whole buffer.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return fs::path(path).parent_path();
    }
    path.resize(path.size() * 2);
  }
}

int CompareNamesInUserLocale(std::u16string_view a, std::u16string_view b) {
  const int result = CompareStringEx(
      LOCALE_NAME_USER_DEFAULT, NORM_IGNORECASE, reinterpret_cast<const wchar_t*>(a.data()),
      static_cast<int>(a.size()), reinterpret_cast<const wchar_t*>(b.data()),
      static_cast<int>(b.size()), nullptr, nullptr, 0);
  if (result == 0) return a.compare(b) < 0 ? -1 : a == b ? 0 : 1;
  return result == CSTR_LESS_THAN ? -1 : result == CSTR_EQUAL ? 0 : 1;
}

}  // namespace zolcfg::system
