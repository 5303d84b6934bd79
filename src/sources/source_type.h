// The configuration record of one store type: every key of its section in a store-types file.
#pragma once

#include <cstdint>

#include <zol/com.h>

#include "support/string_base.h"

namespace PlgCfg {

using orv::plinth::StringBase;

// The data model a store type offers. Other values may be stored by callers and are kept as given.
enum ModelType : int32_t {
  ModelTypeUndefined = 0,
  ModelTypeDynamic = 2,  // "Dynamic"
  ModelTypePqm = 4,      // "PQM_1_0", the fixed measurement model
};

// Answer of a record's writes (the "code" below).
enum WriteResult : int32_t {
  WriteDone = 0,
  WriteFailed = 2,
};

// Answer of RenameType and RenameSource.
enum RenameResult : int32_t {
  RenameDone = 0,
  RenameNameTaken = 1,    // another section has the name, or it is reserved
  RenameFailed = 2,       // the section could not be renamed
  RenameNameInvalid = 3,  // empty or blank, or for a store type not valid (IsValidStoreTypeName)
};

// A store type's record. Every read goes to the file at the moment of the call and every write is
// on disk when the call returns; nothing but the store type name, an extracted default
// configuration file and the icon bytes is kept in the object.
//
// "code" results are WriteResult values; renames answer a RenameResult. Texts come back by value.
// The slots below are in their fixed order; the interface declares no destructor: holders give a
// record back only through Release.
class iSourceType {
 public:
  // `DefaultFileFilter`.
  virtual StringBase GetDefaultFileFilter() = 0;
  // Writes `DefaultFileFilter`; a failure is not reported.
  virtual void SetDefaultFileFilter(const StringBase& filter) = 0;
  // `UserFileFilter` when `user`, else `FileFilter`.
  virtual StringBase GetFileFilter(bool user) = 0;
  // `FileFilter` and `UserFileFilter` joined by "|"; only the non-empty one when the other is
  // empty.
  virtual StringBase GetAllFileFilters() = 0;
  // Writes `UserFileFilter` when `user`, else `FileFilter`; a failure is not reported.
  virtual void SetFileFilter(const StringBase& filter, bool user) = 0;
  // Path of the default configuration (".stp") file that `DefaultCfg` refers to; a file copied out
  // of a module is kept by the record, answered again by later calls and deleted with the record.
  // Empty when nothing is found.
  virtual StringBase GetDefaultCfgFile() = 0;
  // `DefaultCfg` as stored.
  virtual StringBase GetDefaultCfg() = 0;
  // Writes `DefaultCfg`; code.
  virtual WriteResult SetDefaultCfg(const StringBase& reference) = 0;
  // Whether the record holds a default configuration file copied out of a module.
  virtual bool HasExtractedFile() = 0;
  // `type`.
  virtual StringBase GetType() = 0;
  // Renames the store type and moves the `Type` of all its sources: RenameDone (also for the own
  // name in any letter case, which renames nothing but writes a missing `type` key of the section,
  // equal to the section name), RenameNameTaken (taken or reserved), RenameFailed, or
  // RenameNameInvalid for an empty or invalid name (IsValidStoreTypeName).
  virtual RenameResult RenameType(const StringBase& newName) = 0;
  // `alias`.
  virtual StringBase GetAlias() = 0;
  // Writes `alias`; code.
  virtual WriteResult SetAlias(const StringBase& alias) = 0;
  // `version`; when empty, derived from the plug-in module's product version (built-in store types
  // count their major version 9 lower) and written back.
  virtual StringBase GetVersion() = 0;
  // Writes `version`; code.
  virtual WriteResult SetVersion(const StringBase& version) = 0;
  // `EasyPluginParam`.
  virtual StringBase GetEasyPluginParam() = 0;
  // Writes `EasyPluginParam`; code.
  virtual WriteResult SetEasyPluginParam(const StringBase& param) = 0;
  // `ProgId`.
  virtual StringBase GetProgId() = 0;
  // Writes `ProgId`; code.
  virtual WriteResult SetProgId(const StringBase& progId) = 0;
  // The `ocx` file as stored if it exists, else prefixed with the bin path if that exists, else
  // empty.
  virtual StringBase GetGuiComponentFile() = 0;
  // Writes `ocx`; code.
  virtual WriteResult SetGuiComponentFile(const StringBase& file) = 0;
  // The GUI component's class: `clsid` converted, or `ProgId` when `clsid` is empty; all zero when
  // the conversion fails.
  virtual GUID GetClsid() = 0;
  // Writes `clsid` in registry text form; a failure is not reported.
  virtual void SetClsid(const GUID& clsid) = 0;
  // `clsid` as stored.
  virtual StringBase GetClsidText() = 0;
  // Writes `clsid`; code.
  virtual WriteResult SetClsidText(const StringBase& clsid) = 0;
  // The leading decimal number of `HelpId`; -1 when empty or without a leading number.
  virtual int32_t GetHelpId() = 0;
  // Writes `HelpId` in decimal; a failure is not reported.
  virtual void SetHelpId(int32_t helpId) = 0;
  // `HelpId` as stored.
  virtual StringBase GetHelpIdText() = 0;
  // Writes `HelpId`; code.
  virtual WriteResult SetHelpIdText(const StringBase& helpId) = 0;
  // `HelpFile`.
  virtual StringBase GetHelpFile() = 0;
  // Writes `HelpFile`; code.
  virtual WriteResult SetHelpFile(const StringBase& file) = 0;
  // `PlugIn`: an absolute path unchanged; a relative one joined to the bin path when a file exists
  // there; else empty.
  virtual StringBase GetPlugInPath() = 0;
  // Writes `PlugIn`; code.
  virtual WriteResult SetPlugIn(const StringBase& file) = 0;
  // Same as GetType.
  virtual StringBase GetTypeName() = 0;
  // `Icon` as stored.
  virtual StringBase GetIcon() = 0;
  // Writes `Icon`; on success the loaded icon bytes are dropped. Code.
  virtual WriteResult SetIcon(const StringBase& reference) = 0;
  // `ReadOnly` is "YES" (any case); false when missing.
  virtual bool IsReadOnly() = 0;
  // Writes `ReadOnly` "YES"/"NO"; code.
  virtual WriteResult SetReadOnly(bool readOnly) = 0;
  // Count + 1.
  virtual uint32_t AddRef() = 0;
  // Count - 1; at 0 the record destroys itself and 0 is answered.
  virtual uint32_t Release() = 0;
  // `Caching` is "YES" (any case); true when missing.
  virtual bool IsCaching() = 0;
  // Writes `Caching` "YES"/"NO"; code.
  virtual WriteResult SetCaching(bool caching) = 0;
  // `DefaultFilterCase` is not "CASEINSENSITIVE" (any case); true when missing.
  virtual bool IsFilterCaseSensitive() = 0;
  // Writes `DefaultFilterCase` "CASESENSITIVE"/"CASEINSENSITIVE"; code.
  virtual WriteResult SetFilterCaseSensitive(bool caseSensitive) = 0;
  // `System` is "YES" (any case); false when missing.
  virtual bool IsSystem() = 0;
  // Writes `System` "YES"/"NO"; code.
  virtual WriteResult SetSystem(bool system) = 0;
  // The leading decimal number of `RefCount`; 0 when empty or not a number.
  virtual uint32_t GetRefCount() = 0;
  // Writes `RefCount` in decimal; code.
  virtual WriteResult SetRefCount(const uint32_t& count) = 0;
  // `Description`.
  virtual StringBase GetDescription() = 0;
  // Writes `Description`; code.
  virtual WriteResult SetDescription(const StringBase& description) = 0;
  // `ModelType` "Dynamic" 2, "PQM_1_0" 4, other 0; when empty or "undefined": 4 (written back) when
  // `EasyPluginParam` is not empty or for the store types PQM, DAT, MDF, UFF58, CSV, GRM (exact
  // case), else 0.
  virtual ModelType GetModelType() = 0;
  // Writes `ModelType`: 2 "Dynamic", 4 "PQM_1_0", any other "undefined"; code.
  virtual WriteResult SetModelType(ModelType model) = 0;
  // The icon file's bytes, loaded on the first call that finds one and kept; null and `size` 0
  // when there is none (the next call tries again). `notExtracted` is set when there is an icon,
  // a resource of a module, that could not be copied out through the temporary folder (see
  // LoadIconData), and cleared otherwise. The bytes stay valid until SetIcon or Release.
  virtual const uint8_t* GetIconData(uint32_t& size, bool& notExtracted) = 0;
  // `Protected` is "YES" (any case); when missing, written "YES" for "ZOLCONFIG" (exact case),
  // else "NO".
  virtual bool IsProtected() = 0;
  // Writes `Protected` "YES"/"NO"; code.
  virtual WriteResult SetProtected(bool isProtected) = 0;
  // `EditMode` is "YES" (any case); false when missing.
  virtual bool GetEditMode() = 0;
  // Writes `EditMode` "YES"/"NO"; code.
  virtual WriteResult SetEditMode(bool editMode) = 0;
  // GetPlugInPath contains "zlpEasy.dll" (exact case).
  virtual bool IsEasyPlugin() = 0;
  // GetPlugInPath contains "GraphonStorlet.dll" (exact case).
  virtual bool IsGraphonPlugin() = 0;
  // `PlugIn` as stored.
  virtual StringBase GetPlugIn() = 0;

 protected:
  ~iSourceType() = default;
};

}  // namespace PlgCfg
