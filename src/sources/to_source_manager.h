// The source manager over INI files: a store-types file, a stores file and an optional additional
// store-types file of easy plug-ins.
#pragma once

#include <cstdint>
#include <vector>

#include "sources/source_manager.h"

namespace PlgCfg {

class ToSourceManager final : public iSourceManager {
 public:
  // Count 1, both storage kinds unset, empty paths, the current folder as bin path. Every file,
  // path and registry value is reached through `env`, which outlives the manager.
  explicit ToSourceManager(zol::platform::Env& env);
  ToSourceManager(const ToSourceManager&) = delete;
  ToSourceManager& operator=(const ToSourceManager&) = delete;

  std::vector<StringBase> GetStoreTypeNames() override;
  std::vector<StringBase> GetSourceNames(const StringBase& storeType) override;
  std::vector<StringBase> GetGuiComponentFiles() override;
  iSourceType* OpenStoreType(const StringBase& name) override;
  iSource* OpenSource(const StringBase& name) override;
  CreateSourceResult CreateSource(const StringBase& name, const StringBase& storeType,
                                  const StringBase& params) override;
  CreateStoreTypeResult CreateStoreType(const StringBase& name, const StringBase& plugInFile,
                                        const StringBase& defaultCfg) override;
  bool DeleteSource(const StringBase& name) override;
  bool DeleteStoreType(const StringBase& name) override;
  void SetStorageKind(uint32_t which, uint32_t kind) override;
  bool SetSetting(uint32_t index, const StringBase& value) override;
  bool GetSetting(uint32_t index, StringBase& value) override;
  StringBase GetBinPath() override;
  uint32_t AddRef() override;
  uint32_t Release() override;

  virtual ~ToSourceManager();

  // Creates what is missing: the stores file as an empty UTF-16 file (FF FE), the store-types file
  // and the additional one from the default sets carried by "ombra.dll". A freshly written set
  // keeps its `IndexService` store type only when the search product is installed with its
  // plug-in, which is then named by its absolute path.
  void EnsureConfigurationFiles();

 private:
  // Whether the host version shows store types of the easy plug-in runtime and "DAT".
  bool HostShowsGatedStoreTypes() const noexcept;
  // Whether store type `name` is shown according to its section in `file`.
  bool IsStoreTypeVisible(const StringBase& name, const StringBase& file) const;
  // Copies default set `resource` of "ombra.dll" to `file`; true when it was written whole.
  bool WriteDefaultStoreTypes(int32_t resource, const StringBase& file);
  // Fixes up the `IndexService` store type of the freshly written store-types file `file`.
  void ResolveIndexService(const StringBase& file);

  zol::platform::Env& env_;
  StringBase storesFile_;
  StringBase storeTypesFile_;
  StringBase additionalStoreTypesFile_;
  uint32_t refCount_ = 1;
  uint32_t storesKind_ = StorageKindUnset;
  uint32_t storeTypesKind_ = StorageKindUnset;
  std::vector<StringBase> extraGuiComponentFiles_;
  StringBase binPath_;
  uint32_t hostMajor_ = 0;
  uint32_t hostMinor_ = 0;
  uint32_t hostUpdate_ = 0;
};

}  // namespace PlgCfg
