// Before windows.h, which would otherwise bring the older winsock.h.
#include <winsock2.h>

#include <windows.h>
#include <bcrypt.h>
#include <shellapi.h>

#include <cstdlib>
#include <stdexcept>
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

void ShareOneMemoryPool() {
  // The process heap is one pool already.
}

std::string RandomBytes(std::size_t count) {
  std::string bytes(count, '\0');
  const NTSTATUS status =
      BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(bytes.data()), static_cast<ULONG>(count),
                      BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (status < 0)
    throw std::runtime_error("the system gives no random bytes: status " + std::to_string(status));
  return bytes;
}

FileStamp StampOf(const fs::path& path) {
  HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  if (!known) return {};
  const auto join = [](DWORD high, DWORD low) { return (uint64_t{high} << 32) | low; };
  return {true, info.dwVolumeSerialNumber, join(info.nFileIndexHigh, info.nFileIndexLow),
          join(info.nFileSizeHigh, info.nFileSizeLow),
          static_cast<int64_t>(
              join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime))};
}

namespace {

// Set when a stop is requested; made by HoldStopRequests.
HANDLE stopRequested = nullptr;

BOOL WINAPI OnConsoleControl(DWORD) {
  SetEvent(stopRequested);
  return TRUE;
}

}  // namespace

void HoldStopRequests() {
  stopRequested = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

void WaitForStop() { WaitForSingleObject(stopRequested, INFINITE); }

void RequestStop() { SetEvent(stopRequested); }

void PrepareListeningSocket(std::intptr_t socket) {
  // Exclusive: on Windows an address bound without it may be bound again by another socket.
  const BOOL yes = TRUE;
  setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
             reinterpret_cast<const char*>(&yes), sizeof yes);
}

std::optional<std::string> OpenInBrowser(const std::string& url) {
  const std::wstring address = zol::platform::WideFromUtf8(url);
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteW answers a number above 32 when it started the program.
  if (result > 32) return std::nullopt;
  return "cannot open the address: " + Reason(GetLastError());
}

}  // namespace zolcfg::system
