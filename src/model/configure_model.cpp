#include "model/configure_model.h"

#include <zol/status.h>

#include "model/model_root.h"
#include "params/to_xml_stream.h"
#include "support/decimal_text.h"

namespace DataCache {

namespace {
constexpr int32_t kEnvironmentValue = 97;

struct VersionSetting {
  std::u16string_view tag;
  PlgCfg::SettingIndex index;
};
constexpr VersionSetting kVersionSettings[] = {
    {u"major", PlgCfg::SettingHostMajor},
    {u"minor", PlgCfg::SettingHostMinor},
    {u"update", PlgCfg::SettingHostUpdate},
};
}  // namespace

void ConfigureModel(ModelRoot& root, std::u16string_view parameters,
                    SourceManagerFactory createSourceManager) {
  PlgCfg::iSourceManager* created = createSourceManager(root.env());
  if (created == nullptr) throw ErrNoConfiguration;
  root.SetSourceManager(created);
  PlgCfg::iSourceManager& manager = *created;

  const ToXMLStream params(parameters);
  if (!params.Has(u"store_types") || !params.Has(u"stores")) throw ErrNoConfiguration;

  // The file settings take effect only once the storage kinds say "INI file".
  manager.SetStorageKind(PlgCfg::StorageOfStoreTypes, PlgCfg::StorageKindIniFile);
  manager.SetStorageKind(PlgCfg::StorageOfStores, PlgCfg::StorageKindIniFile);
  manager.SetSetting(PlgCfg::SettingStoreTypesFile, params.Get(u"store_types"));
  manager.SetSetting(PlgCfg::SettingAdditionalStoreTypesFile,
                     params.Get(u"additional_store_types"));
  manager.SetSetting(PlgCfg::SettingStoresFile, params.Get(u"stores"));
  manager.SetSetting(PlgCfg::SettingBinPath, params.Get(u"binpath"));
  for (const VersionSetting& setting : kVersionSettings) {
    if (params.Has(setting.tag)) manager.SetSetting(setting.index, params.Get(setting.tag));
  }

  root.SetEnvironmentEnabled(zol::support::LeadingInt32(params.Get(u"env").view()) ==
                             kEnvironmentValue);
}

}  // namespace DataCache
