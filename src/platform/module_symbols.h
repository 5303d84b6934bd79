// Symbol look-up in a loaded module.
#pragma once

namespace zol::platform {

// The address of the symbol `name` in the module `module` (a handle from dlopen), or null when
// the module is null or neither it nor the modules it depends on define it. A null module is
// never taken as "search everything".
void* FindModuleSymbol(void* module, const char* name) noexcept;

}  // namespace zol::platform
