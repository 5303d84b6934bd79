// The system's loader as the substitute host uses it: shared libraries opened by path, symbols
// looked up by name. One implementation per system (module_posix.cpp, module_win32.cpp).
#pragma once

#include <optional>
#include <string>

namespace zolhost::detail {

// Loads the library at `path` (UTF-8; empty: the program itself) with all its symbols bound now;
// throws std::runtime_error naming the library and the system's reason.
void* OpenModule(const std::string& path);
// The address of the exported `name`, or null.
void* ModuleSymbol(void* module, const char* name) noexcept;
// Gives back a handle from OpenModule; null is ignored.
void CloseModule(void* module) noexcept;
// The path of the loaded module that holds `address`, as OpenModule takes it: empty when that
// module is the program itself and the system opens a program by no path (a program that links
// the host kit in); nullopt when no module holds it.
std::optional<std::string> ModulePathOf(const void* address) noexcept;

}  // namespace zolhost::detail
