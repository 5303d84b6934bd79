// The configuration record over the INI files: one store-type section, and for a source also its
// section in the stores file.
#pragma once

#include <cstdint>
#include <vector>

#include "sources/resource_extract.h"
#include "sources/source.h"
#include "sources/source_manager.h"

namespace PlgCfg {

class ToIniSource final : public iSource {
 public:
  // Every file, path and registry value is reached through `env`, which outlives the record.

  // A store-type record of section `name` in `storeTypesFile` (executable folder + "sources.ini"
  // when empty). Holds a reference to `manager`, which renames use. Count 1.
  ToIniSource(zol::platform::Env& env, const StringBase& name, const StringBase& storeTypesFile,
              const StringBase& binPath, iSourceManager* manager);
  // A source record of section `name` in `storesFile` (executable folder + "kvrods.ini" when
  // empty); its store type is the source's `Type`, read now, in `storeTypesFile` (defaulted as
  // above). Count 1.
  ToIniSource(zol::platform::Env& env, const StringBase& name, const StringBase& storeTypesFile,
              const StringBase& storesFile, const StringBase& binPath, iSourceManager* manager);
  ToIniSource(const ToIniSource&) = delete;
  ToIniSource& operator=(const ToIniSource&) = delete;

  StringBase GetDefaultFileFilter() override;
  void SetDefaultFileFilter(const StringBase& filter) override;
  StringBase GetFileFilter(bool user) override;
  StringBase GetAllFileFilters() override;
  void SetFileFilter(const StringBase& filter, bool user) override;
  StringBase GetDefaultCfgFile() override;
  StringBase GetDefaultCfg() override;
  WriteResult SetDefaultCfg(const StringBase& reference) override;
  bool HasExtractedFile() override;
  StringBase GetType() override;
  RenameResult RenameType(const StringBase& newName) override;
  StringBase GetAlias() override;
  WriteResult SetAlias(const StringBase& alias) override;
  StringBase GetVersion() override;
  WriteResult SetVersion(const StringBase& version) override;
  StringBase GetEasyPluginParam() override;
  WriteResult SetEasyPluginParam(const StringBase& param) override;
  StringBase GetProgId() override;
  WriteResult SetProgId(const StringBase& progId) override;
  StringBase GetGuiComponentFile() override;
  WriteResult SetGuiComponentFile(const StringBase& file) override;
  GUID GetClsid() override;
  void SetClsid(const GUID& clsid) override;
  StringBase GetClsidText() override;
  WriteResult SetClsidText(const StringBase& clsid) override;
  int32_t GetHelpId() override;
  void SetHelpId(int32_t helpId) override;
  StringBase GetHelpIdText() override;
  WriteResult SetHelpIdText(const StringBase& helpId) override;
  StringBase GetHelpFile() override;
  WriteResult SetHelpFile(const StringBase& file) override;
  StringBase GetPlugInPath() override;
  WriteResult SetPlugIn(const StringBase& file) override;
  StringBase GetTypeName() override;
  StringBase GetIcon() override;
  WriteResult SetIcon(const StringBase& reference) override;
  bool IsReadOnly() override;
  WriteResult SetReadOnly(bool readOnly) override;
  uint32_t AddRef() override;
  uint32_t Release() override;
  bool IsCaching() override;
  WriteResult SetCaching(bool caching) override;
  bool IsFilterCaseSensitive() override;
  WriteResult SetFilterCaseSensitive(bool caseSensitive) override;
  bool IsSystem() override;
  WriteResult SetSystem(bool system) override;
  uint32_t GetRefCount() override;
  WriteResult SetRefCount(const uint32_t& count) override;
  StringBase GetDescription() override;
  WriteResult SetDescription(const StringBase& description) override;
  ModelType GetModelType() override;
  WriteResult SetModelType(ModelType model) override;
  const uint8_t* GetIconData(uint32_t& size, bool& notExtracted) override;
  bool IsProtected() override;
  WriteResult SetProtected(bool isProtected) override;
  bool GetEditMode() override;
  WriteResult SetEditMode(bool editMode) override;
  bool IsEasyPlugin() override;
  bool IsGraphonPlugin() override;
  StringBase GetPlugIn() override;

  StringBase GetName() override;
  bool IsOfType(const StringBase& storeType) override;
  bool SetType(const StringBase& storeType) override;
  StringBase GetParams() override;
  bool SetParams(const StringBase& params) override;
  RenameResult RenameSource(const StringBase& newName) override;
  bool IsSourceProtected() override;
  WriteResult SetSourceProtected(bool isProtected) override;

  // Deletes the held default configuration file and gives back the manager reference.
  virtual ~ToIniSource();

 private:
  // Key `key` of the store-type section, read now.
  StringBase Read(const char16_t* key) const;
  // Writes key `key` of the store-type section.
  WriteResult Write(const char16_t* key, const StringBase& value) const;
  WriteResult WriteFlag(const char16_t* key, bool value) const;
  // Write of a value derived on reading: only into an existing section of the store type, so that
  // a read never adds a section (and with it a store type to every listing).
  WriteResult WriteBack(const char16_t* key, const StringBase& value) const;
  // Key `key` of the source section, read now.
  StringBase ReadSource(const char16_t* key) const;
  bool WriteSource(const char16_t* key, const StringBase& value) const;

  zol::platform::Env& env_;
  StringBase storeTypeName_;
  ExtractedFile heldTempFile_;
  StringBase storeTypesFile_;
  uint32_t refCount_ = 1;
  StringBase sourceName_;
  StringBase storesFile_;
  StringBase binPath_;
  iSourceManager* manager_;
  std::vector<uint8_t> iconBytes_;
};

}  // namespace PlgCfg
