// The configuration record of one source: its section in the stores file, plus its store type.
#pragma once

#include <cstdint>

#include "sources/source_type.h"

namespace PlgCfg {

// A source's record. The operations inherited from iSourceType concern the section of the store
// type the source named when the record was opened. Reads and writes go to the file at each call.
// The slots below follow those of iSourceType in their fixed order; no destructor is declared.
class iSource : public iSourceType {
 public:
  // The source name the record was opened with (after RenameSource: the new name).
  virtual StringBase GetName() = 0;
  // Whether the store type read at opening equals `storeType`, case-insensitively.
  virtual bool IsOfType(const StringBase& storeType) = 0;
  // Writes `Type`; true on success. The record keeps the store type it was opened with.
  virtual bool SetType(const StringBase& storeType) = 0;
  // `Params`.
  virtual StringBase GetParams() = 0;
  // Writes `Params`; true on success.
  virtual bool SetParams(const StringBase& params) = 0;
  // Renames the source's section and writes `Name`: RenameDone, RenameNameTaken when another
  // source has that name in any letter case (the source's own name in other letter case may be
  // taken), RenameFailed, or RenameNameInvalid for an empty or blank name.
  virtual RenameResult RenameSource(const StringBase& newName) = 0;
  // `Protected` is "YES" (any case); when missing, "My Computer" of type FILES and "My Seekwell" of
  // type IndexService are protected and "YES" is written.
  virtual bool IsSourceProtected() = 0;
  // Writes `Protected` "YES"/"NO"; WriteDone or WriteFailed.
  virtual WriteResult SetSourceProtected(bool isProtected) = 0;

 protected:
  ~iSource() = default;
};

}  // namespace PlgCfg
