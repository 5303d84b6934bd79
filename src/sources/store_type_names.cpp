/*
 * Decides which store-type names may be used and frees a name for a new section.
 * ClaimStoreTypeName is more than a query: it can delete a section, so it belongs just before the
 * new one is written.
 */
#include "sources/store_type_names.h"

#include <string_view>

#include "sources/ini_access.h"
#include "support/compare.h"
#include "support/failure_cause.h"

namespace PlgCfg {

using orv::plinth::EqualsNoCase;

bool IsValidStoreTypeName(const StringBase& name) {
  return ini::IsExactSectionName(name) &&
         name.find_first_of(u"/'.;=+<>|[]\"\\") == StringBase::npos;
}

bool IsReservedStoreTypeName(const StringBase& name) {
  for (std::u16string_view reserved : {u"RM8x", u"asciiFilter", u"Excel"}) {
    if (EqualsNoCase(name.view(), reserved)) return true;
  }
  return false;
}

bool IsEasyPlugInModule(const StringBase& plugIn) {
  return EqualsNoCase(plugIn.view(), u"zlpEasy.dll");
}

bool ClaimStoreTypeName(zol::platform::Env& env, const StringBase& name, const StringBase& file) {
  // Tested before the file is touched, so a section with a reserved name is not deleted here.
  if (IsReservedStoreTypeName(name)) {
    zol::support::RecordFailure("the name is reserved");
    return false;
  }
  if (!ini::SectionExists(env, name, file, false)) return true;
  // One empty key is enough to make the section incomplete: with `type` set but `PlugIn` empty, it
  // is deleted along with its other keys.
  const bool complete = !ini::ReadKey(env, name, u"type", file).empty() &&
                        !ini::ReadKey(env, name, u"PlugIn", file).empty();
  if (complete) {
    zol::support::RecordFailure("another store type has that name");
    return false;
  }
  // A deletion that fails has recorded its own cause.
  return ini::DeleteSection(env, name, file) && !ini::SectionExists(env, name, file, false);
}

}  // namespace PlgCfg
