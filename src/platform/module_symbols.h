// Symbol look-up in a loaded module.
#pragma once

namespace zol::platform {

// The address of the symbol `name` in the module `module` (a handle from dlopen), or null when
// the module is null or neither it nor the modules it depends on define it. A null module is
// never taken as "search everything".
void* FindModuleSymbol(void* module, const char* name) noexcept;

// Keeps the already loaded module that contains `address` in memory until the process ends, even
// when everything that loaded it unloads. False when no loaded module contains the address.
bool PinModuleContaining(const void* address) noexcept;

}  // namespace zol::platform
