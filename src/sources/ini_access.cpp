#include "sources/ini_access.h"

#include <exception>

#include "ini/ini_files.h"
#include "sources/paths.h"
#include "support/compare.h"

namespace PlgCfg::ini {
namespace {

using zol::ini::IniFiles;
using zol::ini::ReadStatus;
using zol::ini::WriteStatus;

// Paths are UTF-16 here and UTF-8 on the file system.
std::string PathOf(const StringBase& file) { return PlgCfg::NativePath(file); }

}  // namespace

StringBase ReadKey(Env& env, const StringBase& section, const StringBase& key, const StringBase& file) {
  auto snapshot = IniFiles::Of(env).Load(PathOf(file));
  if (snapshot.status != ReadStatus::Ok) return StringBase();
  auto value = snapshot.document->Value(section.view(), key.view());
  return value ? StringBase(std::u16string_view(*value)) : StringBase();
}

std::vector<StringBase> SectionNames(Env& env, const StringBase& file) {
  std::vector<StringBase> names;
  auto snapshot = IniFiles::Of(env).Load(PathOf(file));
  if (snapshot.status != ReadStatus::Ok) return names;
  for (const std::u16string& name : snapshot.document->SectionNames()) names.emplace_back(std::u16string_view(name));
  return names;
}

bool SectionExists(Env& env, const StringBase& name, const StringBase& file, bool exact) {
  auto snapshot = IniFiles::Of(env).Load(PathOf(file));
  if (snapshot.status != ReadStatus::Ok) return false;
  try {
    // The section the file's own matching finds answers at once when the comparison asked for
    // agrees with it; only a name that the two compare differently needs the walk over every
    // section, which would make opening each of n sections cost n² steps.
    if (const auto spelled = snapshot.document->SectionName(name.view())) {
      if (exact ? *spelled == name.view() : orv::plinth::CompareNoCase(*spelled, name.view()) == 0) return true;
    }
    for (const std::u16string& candidate : snapshot.document->SectionNames()) {
      if (exact ? candidate == name.view() : orv::plinth::CompareNoCase(candidate, name.view()) == 0) return true;
    }
  } catch (const std::exception&) {
    // No collator for the user's locale: the file's own case-insensitive match answers instead,
    // since this operation never throws.
    return snapshot.document->HasSection(name.view());
  }
  return false;
}

bool HasSection(Env& env, const StringBase& name, const StringBase& file) {
  auto snapshot = IniFiles::Of(env).Load(PathOf(file));
  return snapshot.status == ReadStatus::Ok && snapshot.document->HasSection(name.view());
}

bool IsBlankName(const StringBase& name) {
  return name.view().find_first_not_of(u" \t\v\f") == std::u16string_view::npos;
}

bool IsExactSectionName(const StringBase& name) {
  const std::u16string_view text = name.view();
  const std::u16string_view blanks = u" \t\v\f";
  return !text.empty() && blanks.find(text.front()) == std::u16string_view::npos &&
         blanks.find(text.back()) == std::u16string_view::npos;
}

bool WriteKey(Env& env, const StringBase& section, const StringBase& key, const StringBase& value, const StringBase& file) {
  if (IsBlankName(section)) return false;
  return IniFiles::Of(env).WriteKey(PathOf(file), section.view(), key.view(), value.view()) == WriteStatus::Ok;
}

bool DeleteSection(Env& env, const StringBase& section, const StringBase& file) {
  return IniFiles::Of(env).DeleteSection(PathOf(file), section.view()) == WriteStatus::Ok;
}

bool RenameSection(Env& env, const StringBase& oldName, const StringBase& newName, const StringBase& file) {
  if (IsBlankName(newName)) return false;
  return IniFiles::Of(env).RenameSection(PathOf(file), oldName.view(), newName.view()) == WriteStatus::Ok;
}

bool CanWrite(Env& env, const StringBase& file) {
  return IniFiles::Of(env).ProbeWrite(PathOf(file)) == WriteStatus::Ok;
}

bool FileExists(Env& env, const StringBase& path) {
  const std::string native = PathOf(path);
  return !native.empty() && env.Exists(native);
}

bool CreateFileWithBytes(Env& env, const StringBase& path, std::string_view bytes) {
  return IniFiles::Of(env).CreateFile(PathOf(path), bytes) == WriteStatus::Ok;
}

}  // namespace PlgCfg::ini
