/*
 * Runs a program through CreateProcessW with a rebuilt environment and its output sent to two
 * files, and waits for it to end. The environment goes through a case-insensitive map, so a change
 * replaces a variable however its name is spelled. The files are opened as inheritable handles,
 * which the child receives as its standard output and error.
 */
#include <windows.h>

#include <map>
#include <string>

#include "command_line_win32.h"
#include "program_run.h"

namespace zol::test {
namespace {

// Variable names compare without regard to case on Windows.
struct IgnoringCase {
  // Strict "less than" gives the map its order; "Path" and "PATH" are each not less than the other
  // and so share one entry.
  bool operator()(const std::wstring& a, const std::wstring& b) const {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_LESS_THAN;
  }
};

// This process's environment with the changes, as the block CreateProcessW takes.
std::wstring EnvironmentBlock(const std::vector<std::string>& changes) {
  std::map<std::wstring, std::wstring, IgnoringCase> variables;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    // The block is a run of null-terminated entries ended by an empty one; the + 1 steps over each
    // terminator.
    for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
      const std::wstring text(entry);
      // Entries such as "=C:=C:\" name per-drive folders; they begin with '='.
      const std::size_t equals = text.find(L'=', 1);
      // Searching from index 1 splits "=C:=C:\" into the name "=C:" and the value "C:\", so the
      // per-drive entries survive the rebuild.
      if (equals != std::wstring::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    FreeEnvironmentStringsW(block);
  }
  for (const std::string& change : changes) {
    const std::wstring text = Wide(change);
    const std::size_t equals = text.find(L'=');
    const std::wstring name = text.substr(0, equals);
    if (equals == std::wstring::npos || equals + 1 == text.size()) {
      variables.erase(name);
    } else {
      variables[name] = text.substr(equals + 1);
    }
  }
  std::wstring block;
  // Two variables give "A=1", null, "B=2", null, and the return adds the null that ends the block.
  for (const auto& [name, value] : variables) block += name + L"=" + value + L'\0';
  return block + L'\0';
}

HANDLE Inheritable(const std::filesystem::path& file) {
  // TRUE makes the handle inheritable; without it the child could not use the handle as its
  // output.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

int RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               const std::filesystem::path& out, const std::filesystem::path& err) {
  if (argv.empty()) return 127;
  std::wstring commandLine;
  for (const std::string& argument : argv)
    commandLine += (commandLine.empty() ? L"" : L" ") + Quoted(Wide(argument));
  std::wstring block = EnvironmentBlock(environment);
  HANDLE output = Inheritable(out), error = Inheritable(err);
  // Stays 127 when either file cannot be opened or the process does not start.
  int code = 127;
  if (output != INVALID_HANDLE_VALUE && error != INVALID_HANDLE_VALUE) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = error;
    PROCESS_INFORMATION process{};
    // With no application name, the system takes the program from the first quoted argument and
    // searches for it. Handle inheritance must be on for the redirected output, and the flag tells
    // the system that the block is wide text.
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                       CREATE_UNICODE_ENVIRONMENT, block.data(), nullptr, &startup, &process)) {
      WaitForSingleObject(process.hProcess, INFINITE);
      DWORD exitCode = 127;
      GetExitCodeProcess(process.hProcess, &exitCode);
      code = static_cast<int>(exitCode);
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
    }
  }
  if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
  if (error != INVALID_HANDLE_VALUE) CloseHandle(error);
  return code;
}

}  // namespace zol::test
