#include "driver/plugin_interface.h"

#include "driver/status_guard.h"

namespace DataCache {

IPluginInterfaceDa::~IPluginInterfaceDa() = default;

void IPluginInterfaceDa::GetPluginDescription(void*, void*, int32_t* status) noexcept {
  ReportStatus(status, ErrNotAvailable);
}

void IPluginInterfaceDa::GetPluginFullFilePath(void*, int32_t* status) noexcept {
  ReportStatus(status, ErrNotAvailable);
}

}  // namespace DataCache
