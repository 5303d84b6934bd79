// The one object through which the driver lists, opens, creates and deletes store types and
// sources.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/env.h"
#include "sources/source.h"

namespace PlgCfg {

// First argument of SetStorageKind.
enum StorageOf : uint32_t {
  StorageOfStores = 0,
  StorageOfStoreTypes = 1,
};

// Storage kinds; only INI files are implemented, every other kind makes guarded operations refuse.
enum StorageKind : uint32_t {
  StorageKindIniFile = 0,
  StorageKindUnset = 3,  // the kind of a new manager
};

// Indexes of SetSetting and GetSetting.
enum SettingIndex : uint32_t {
  SettingStoresFile = 0,
  SettingStoreTypesFile = 1,
  SettingGuiComponentFile = 2,  // appended to the extra GUI component files
  SettingBinPath = 3,
  SettingHostMajor = 5,
  SettingHostMinor = 6,
  SettingHostUpdate = 7,
  SettingAdditionalStoreTypesFile = 8,
};

// Answer of CreateSource.
enum CreateSourceResult : int32_t {
  SourceCreated = 0,
  SourceRefused = 1,    // the stores kind is not the INI file, the name is unusable, a write failed
  SourceNameTaken = 2,  // a source of that name exists
};

// Answer of CreateStoreType.
enum CreateStoreTypeResult : int32_t {
  StoreTypeCreated = 0,
  StoreTypeRefused = 1,      // the stores kind is not the INI file, or a key write failed
  StoreTypeNameTaken = 2,    // the name is reserved or has a complete section
  StoreTypeNameInvalid = 4,  // empty, blank or invalid name (IsValidStoreTypeName)
};

// The source manager. Keeps no copy of the INI files: every operation reads or writes them when it
// is called. Records it opens are new objects with count 1 that the caller gives back with Release.
// The slots below are in their fixed order; the interface declares no destructor.
class iSourceManager {
 public:
  // Names of the store types to show: the visible sections of the store-types file in file order,
  // then the visible easy plug-ins of the additional store-types file. Creates missing
  // configuration files first.
  virtual std::vector<StringBase> GetStoreTypeNames() = 0;
  // Names of the sources of `storeType` in file order, all sources when it is empty; empty when
  // the store type is hidden by the host version.
  virtual std::vector<StringBase> GetSourceNames(const StringBase& storeType) = 0;
  // The extra GUI component files in the order added, then the resolved `ocx` file of every shown
  // store type that has one.
  virtual std::vector<StringBase> GetGuiComponentFiles() = 0;
  // A new record of the store type, bound to the file holding its section (an additional file only
  // for easy plug-ins); null when there is none or the store-types kind is not the INI file.
  virtual iSourceType* OpenStoreType(const StringBase& name) = 0;
  // A new record of the source; null when there is none or the stores kind is not the INI file.
  virtual iSource* OpenSource(const StringBase& name) = 0;
  // Writes a new source section (`Type`, `Name`, `Params`). Nothing is written when the answer is
  // SourceNameTaken, or SourceRefused for the storage kind or a name that is blank or begins or
  // ends with a blank; a failed write stops the others (keys written before stay).
  virtual CreateSourceResult CreateSource(const StringBase& name, const StringBase& storeType,
                                          const StringBase& params) = 0;
  // Writes a new store-type section (`type`, `PlugIn`, `DefaultCfg`, then `alias`, `Caching`,
  // `ReadOnly`) into the store-types file; only a failure of the first three writes refuses. An
  // incomplete section of that name is removed first.
  virtual CreateStoreTypeResult CreateStoreType(const StringBase& name,
                                                const StringBase& plugInFile,
                                                const StringBase& defaultCfg) = 0;
  // Removes the source section from the stores file; true on success.
  virtual bool DeleteSource(const StringBase& name) = 0;
  // Removes the store-type section from the store-types file; true on success.
  virtual bool DeleteStoreType(const StringBase& name) = 0;
  // Sets the storage kind of stores (0) or store types (1); any other `which` is ignored.
  virtual void SetStorageKind(uint32_t which, uint32_t kind) = 0;
  // Stores one setting (see SettingIndex); false when the index is unknown or the file setting's
  // storage kind is not the INI file.
  virtual bool SetSetting(uint32_t index, const StringBase& value) = 0;
  // Reads one setting into `value`; false for indexes 2, 4, 8 and above, and for a file setting
  // whose storage kind is not the INI file.
  virtual bool GetSetting(uint32_t index, StringBase& value) = 0;
  // The bin path; empty when it cannot be read.
  virtual StringBase GetBinPath() = 0;
  // Count + 1.
  virtual uint32_t AddRef() = 0;
  // Count - 1; at 0 the manager destroys itself and 0 is answered.
  virtual uint32_t Release() = 0;

 protected:
  ~iSourceManager() = default;
};

// A new source manager with count 1, both storage kinds unset and the current folder as bin path,
// working through `env` (which must outlive it).
iSourceManager* CreateSourceManager(zol::platform::Env& env);

}  // namespace PlgCfg
