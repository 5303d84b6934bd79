// The store types: one instance per data plug-in that the source manager lists.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "easyplugin/easy_plugin_helper.h"
#include "model/entity_elem.h"
#include "model/inst_elem.h"
#include "model/store_type_keys.h"
#include "sources/guid_services.h"
#include "sources/source_type.h"
#include "support/compare.h"
#include "support/name_map.h"

namespace DataCache {

class E_DATA_STORE_MANAGER;
class I_DATA_STORE_MANAGER;
class I_STORE_TYPE_ZOL;

// The entity "store_type". Each store type the source manager lists (by section name) has one
// instance under a key made when the instance is added (StoreTypeKeys: a GUID text, or
// "weak_guid_<n>"); `keysByName` remembers the key of every listed name, so an instance keeps its
// key across refreshes and across renames of "name".
//
// A store-type instance never leaves the entity without its file filters leaving the file-filter
// entity first, whatever the path (deletion, refresh, a failed creation).
class E_STORE_TYPE_ZOL final : public EntityElem {
 public:
  using KeyMap = orv::plinth::NameMap<String>;

  // The entity of `root`, for `element`, whose instances point to the instance of `manager` (not
  // owned). Keys come from `guids`; without one, from new GUIDs of the root's environment.
  E_STORE_TYPE_ZOL(ModelRoot* root, zol::AppElement* element, E_DATA_STORE_MANAGER* manager,
                   GuidSource guids = {});
  ~E_STORE_TYPE_ZOL() override;

  // A new store type from the initial values, allowed only with the environment flag
  // (ErrNotAllowed, 69, otherwise). "name" and "filepath" are required, each one string; a name
  // that is empty, only blanks or listed already, or a file path holding a line break, is 69
  // before anything is written. The source manager writes the section (any refusal: 69); every
  // further initial value is then applied with SetValues, and the first that fails deletes the
  // section again and makes the call fail with 69.
  // The entity populates itself first when it holds no instance, so the other store types are
  // listed beside the new one.
  InstElem* CreateInstance(zol::InitialValues* initialValues) override;
  // RemoveStoreType, allowed only with the environment flag (69 otherwise).
  void DeleteInstance(InstElem* instance) override;
  // First population: one instance per listed name (a name listed twice gets one instance).
  // Later populations reconcile: listed names without an instance get one, instances whose name
  // is no longer listed are taken out of the model (their file filters with them) without writing
  // any file; every other instance keeps its key. A listed name whose record no longer opens (its
  // section went after the listing) is left out; no source manager is ErrNoConfiguration (62).
  void Populate() override;

  // Gives `instance`, made for the listed `name` (which has no key yet), a new key and takes it.
  I_STORE_TYPE_ZOL& AddStoreType(const String& name, std::unique_ptr<I_STORE_TYPE_ZOL> instance);
  // Deletes a store type from the configuration and the model. Not a store type of this entity:
  // ErrNotAllowed (69) or ErrInvalidInstance (34). Every refusal that can be known in advance
  // comes before anything is written and changes nothing (the store-types file, the stores file
  // and the model stay as they were), 69: the section the store type is listed under must be in
  // the store-types file itself (not only in the additional file, and with the INI storage kind),
  // and when the store type has store definitions both files must be able to take the deletion
  // now (INI files that can be written). Then the store definitions go first (those that name its
  // section, also when the section has no `type` key), each with its instance, and the section
  // last, so that a write failing part way (69) leaves a store type with fewer store definitions,
  // never store definitions naming a store type that is gone; last the instance is taken out with
  // its file filters. A stale store type, whose section is gone, owns no store definitions: it
  // leaves the model without any file being written.
  void RemoveStoreType(InstElem* instance);
  // Moves the key remembered under `oldName` to `newName`; nothing when `oldName` has none.
  void RenameKey(const String& oldName, const String& newName);
  // The key of every listed store type by name (case-insensitive).
  const KeyMap& keysByName() const noexcept { return keysByName_; }
  // The instance listed under `name`, or null.
  I_STORE_TYPE_ZOL* StoreTypeNamed(const String& name);
  // The data store manager's instance; ErrInvalidState (65) when the manager entity has none.
  I_DATA_STORE_MANAGER& ManagerInstance() const;
  // Whether the store type `name` has its own section in the store-types file.
  bool LivesInStoreTypesFile(const String& name);

 private:
  std::unique_ptr<I_STORE_TYPE_ZOL> MakeInstance(const String& name);
  // Adds an instance for the listed `name` unless its record no longer opens.
  void AddListed(const String& name);
  // Takes the instance under `key` out of the model: its file filters first (its OnDelete), then
  // the instance, its entry and its name's entry in keysByName.
  void Discard(const String& key);
  // Whether the file of `setting` (PlgCfg::SettingStoresFile or SettingStoreTypesFile) can take
  // a deletion now.
  bool FileTakesDeletions(uint32_t setting);

  E_DATA_STORE_MANAGER* manager_;
  StoreTypeKeys keys_;
  KeyMap keysByName_;
};

// One store type: its configuration record (opened by name when the instance is made, given back
// when it goes), the data store manager's instance and the easy-plug-in parameterization last
// loaded. Attributes (names in any letter case), read and written at once through the record:
// "name", "version", "description", "defaultfilefilter", "filefilters", "storedefinitions",
// "alias", "easypluginparam", "importsupported", "exportsupported", "filepath", "helpfile",
// "helpid", "defaultconfiguration", "caching", "filtercasesensitive", "guifilepath", "guiprogid",
// "guiclsid", "manager", "system", "refcount", "model", "type", "iconfile", "icon", "scriptfile",
// "protected", "editmode" and "instance_attributes". Any other name is ErrUnknownAttribute (35);
// a record write that fails is ErrInvalidState (65), and so is a "name" with blanks at either end
// and every write to a stale store type (its section gone from the store-types file since the last
// refresh), which writes nothing.
class I_STORE_TYPE_ZOL final : public InstElem {
 public:
  // Opens the record of `name` through the model root's source manager (ErrNoConfiguration, 62,
  // without one); no record is ErrNotAllowed (69) and no instance is made.
  I_STORE_TYPE_ZOL(E_STORE_TYPE_ZOL* entity, zol::AppElement* element,
                   I_DATA_STORE_MANAGER* manager, const String& name);
  ~I_STORE_TYPE_ZOL() override;

  // The store type's name as its section reads it now (its `type` key); empty once the section is
  // gone, and for a section without the key.
  String GetName();
  // The name of the section the store type is listed under (ListedName), which its store
  // definitions name as their `Type`, while the section is there: it reads a name, or it is in the
  // store-types file without its `type` key. Empty once the section is gone.
  String LiveSectionName();
  // Whether the section went since the last refresh: LiveSectionName is empty. A write through
  // the record would bring the section back, bare, as a store type of its own.
  bool IsStale();
  // Writes the filter text of that kind (`userDefined`: the user-defined one) and reads it back:
  // false when the file does not hold it afterwards (the record's setter reports nothing), for
  // example on a read-only store-types file.
  bool WriteFilterText(const String& text, bool userDefined);
  // Writes the default file filter's pattern (empty clears it) and reads it back; false when the
  // file does not hold it afterwards.
  bool WriteDefaultFilterPattern(const String& pattern);
  PlgCfg::iSourceType& Record() const noexcept { return *record_; }
  // The name the entity lists this store type under: the name it was made for, changed by
  // writes of "name". Unlike GetName it reads no file.
  const String& ListedName() const noexcept { return listedName_; }

  // The file-filter instances of the built-in filter text (`userDefined` false) or of the
  // user-defined one, in text order, made where missing. Empty when no file-filter entity is
  // bound.
  std::vector<InstElem*> FileFiltersOfKind(bool userDefined);
  // Built-in file filters, then user-defined ones.
  std::vector<InstElem*> FileFilters();
  // The default file filter: the built-in filter whose pattern list first holds the extension of
  // the default filter; none when there is no such list.
  std::vector<InstElem*> DefaultFileFilters();
  // The store definitions whose source names this store type's section, in key order (the
  // store-definition entity refreshed first). None for a stale store type.
  std::vector<InstElem*> StoreDefinitions();

  void GetValues(AttrValuesDa& request) override;
  int32_t CountValues(zol::AppAttribute* attribute) override;
  void SetValues(AttrValuesDa& request) override;
  // Takes the store type's file filters out of the file-filter entity, writing nothing.
  void OnDelete() override;
  // "defaultfilefilter" with length 0 clears the default file filter; anything else: nothing.
  // Clearing is ErrInvalidState (65) on a stale store type and when the write does not land.
  void SetChannelLength(zol::AppAttribute* attribute, uint32_t* length) override;
  // "defaultfilefilter": position 1, count 1 clears the default file filter (65 as for
  // SetChannelLength), any other position or count is ErrOutOfRange (14); other attributes:
  // nothing.
  void DeleteInChannel(zol::AppAttribute* attribute, uint32_t* position, uint32_t* count) override;
  // Nothing.
  void InsertInChannel(zol::AppAttribute* attribute, uint32_t* position, uint32_t count) override;

 private:
  // One attribute: its name and what reading, counting and writing it do. The table of them, in
  // store_type_attributes.cpp, is the one place that says what each attribute does.
  struct Attribute;
  // The attribute called `name` (any letter case); ErrUnknownAttribute (35) for any other name.
  static const Attribute& AttributeNamed(const String& name);

  E_STORE_TYPE_ZOL& StoreTypes() const;
  // Loads the parameterization of an easy plug-in.
  void LoadParameterization();
  String VersionText();
  String PlugInKind();
  void WriteDefaultFileFilter(AttrValuesDa& request);
  // Clears the default file filter; 65 on a stale store type or when the write does not land.
  void ClearDefaultFileFilter();
  void WriteIcon(AttrValuesDa& request);
  // Renames the store type to the request's first text and moves its key to the new name.
  void WriteName(AttrValuesDa& request);

  PlgCfg::iSourceType* record_;
  I_DATA_STORE_MANAGER* manager_;
  String listedName_;
  EasyPlugin::EasyPluginHepler parameterization_;
};

}  // namespace DataCache
