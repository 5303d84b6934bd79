// The file filters: one instance per (description, extension) pair of a store type's filter texts.
#pragma once

#include <cstdint>
#include <set>

#include "model/entity_elem.h"
#include "model/filter_text.h"
#include "model/inst_elem.h"
#include "support/compare.h"

namespace DataCache {

class I_STORE_TYPE_ZOL;
class I_FILE_FILTER_ZOL;

// The entity "file_filter". File filters are not stored on their own: they are the pairs of the
// built-in and user-defined filter texts of each store type. An instance's key is the tagged
// string <d>description</d><e>extension</e><s>store type's persistent key</s>, so it is valid only
// in the driver object that made it.
class E_FILE_FILTER_ZOL final : public EntityElem {
 public:
  using EntityElem::EntityElem;
  ~E_FILE_FILTER_ZOL() override;

  // Counting, listing and finding by key populate the entity until it has been populated once,
  // not only while it is empty: a store type listing its own filters makes instances of those
  // alone, and the others must not be missing.
  int32_t CountInstances(const String& selection) override;
  std::vector<InstElem*> GetInstances(const String& selection) override;
  InstElem* GetInstanceByKey(const String& key) override;

  // Brings the store types up to date (their Populate), then lists the file filters of every
  // store type (making the missing ones). On a refresh, file filters whose pair no store type
  // lists any more are taken out of the model, writing nothing.
  void Populate() override;
  // A new file filter from the initial values, allowed only with the environment flag
  // (ErrNotAllowed, 69, otherwise): "extension", "description" (strings) and "storetype" (the
  // handle of a live store type that is not stale, IsStale) are required, "userdefined"
  // "1" makes it user-defined. A description holding "|", or an extension holding "|", ";", ".",
  // "\\", "/" or ":", would be read back from the filter text as other pairs and is 69; so is a
  // line break in either (the file cannot hold one) and an empty extension (written nowhere). Any
  // further initial value is 69 before anything is written (every attribute is read-only). A
  // pair that is a file filter of the store type already answers the existing instance and
  // writes nothing; a new one is added to the store type's filter text of its kind, grouped with
  // the pairs of its description that stand next to it, and a text that does not land (a
  // read-only file) is 69 with no instance made. The entity populates itself first when it has
  // not been populated yet.
  InstElem* CreateInstance(zol::InitialValues* initialValues) override;
  // Deletes a file filter (whatever the environment flag): not a file filter of this entity, or
  // one whose store type is gone, is ErrNotAllowed (69) or ErrInvalidInstance (34). A default
  // file filter that is this one is cleared, and the filter text of its kind is written again
  // without its pair, one "description|*.extension|" per remaining filter. When either write
  // does not land the deletion is 69, the default filter is put back and the instance stays. A
  // store type whose section went (IsStale) gets nothing written.
  void DeleteInstance(InstElem* instance) override;

  // The file filter of that pair of `storeType`'s filter texts, made (with `userDefined`) when
  // there is none; an existing one keeps its own user-defined flag. A pair met while a refresh is
  // running is marked as still listed.
  I_FILE_FILTER_ZOL& FindOrCreateFileFilter(const String& description, const String& extension,
                                            I_STORE_TYPE_ZOL& storeType, bool userDefined);
  // Takes every file filter of `storeType` out of the model, writing nothing. Never touches the
  // store type itself, so it may be called while that is being destroyed.
  void DropFileFiltersOf(const I_STORE_TYPE_ZOL& storeType);

 private:
  String KeyOf(const String& description, const String& extension, I_STORE_TYPE_ZOL& storeType);
  // Writes the store type's filter text of the kind given without any pair of `removed`; false
  // when the text did not land.
  bool RewriteWithout(I_STORE_TYPE_ZOL& storeType, bool userDefined, const InstElem* removed);

  void PopulateUnlessPopulated();

  bool populated_ = false;
  bool marking_ = false;
  std::set<String, orv::plinth::NoCaseLess> markedKeys_;
};

// One file filter. Its store type is held as a checked reference: the store type is reached only
// while it is still one of the store-type entity's instances and the very one the filter was
// made for, so no operation can use a store type that is gone. Attributes (names in any letter
// case, all read-only): "extension", "description", "storetype" (a handle), "protected" (the
// store type's), "userdefined" and "instance_attributes" (no value). Writing a known attribute is
// ErrNotAllowed (69), any other name ErrUnknownAttribute (35). Channel operations do nothing.
class I_FILE_FILTER_ZOL final : public InstElem {
 public:
  I_FILE_FILTER_ZOL(EntityElem* entity, zol::AppElement* element, const String& description,
                    const String& extension, I_STORE_TYPE_ZOL& storeType, bool userDefined);

  const String& Description() const noexcept { return description_; }
  const String& Extension() const noexcept { return extension_; }
  bool IsUserDefined() const noexcept { return userDefined_; }
  // The store type while it is still there; null once it is gone.
  I_STORE_TYPE_ZOL* StoreType() const;
  // Whether the filter was made for `storeType` (compares addresses only, reads nothing).
  bool BelongsTo(const I_STORE_TYPE_ZOL& storeType) const noexcept;

  void GetValues(AttrValuesDa& request) override;
  int32_t CountValues(zol::AppAttribute* attribute) override;
  void SetValues(AttrValuesDa& request) override;
  void SetChannelLength(zol::AppAttribute* attribute, uint32_t* length) override;
  void DeleteInChannel(zol::AppAttribute* attribute, uint32_t* position, uint32_t* count) override;
  void InsertInChannel(zol::AppAttribute* attribute, uint32_t* position, uint32_t count) override;

 private:
  // The store type, or ErrNotAllowed (69) once it is gone.
  I_STORE_TYPE_ZOL& LiveStoreType() const;

  String description_;
  String extension_;
  const I_STORE_TYPE_ZOL* storeType_;
  uint64_t storeTypeSerial_;
  bool userDefined_;
};

}  // namespace DataCache
