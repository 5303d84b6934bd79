#include "sources/ini_access.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <exception>
#include <string>
#include <utility>

#include "ini/ini_files.h"
#include "sources/paths.h"
#include "support/compare.h"
#include "support/exceptions.h"
#include "support/failure_cause.h"

namespace PlgCfg::ini {
namespace {

using zol::ini::IniFiles;
using zol::ini::ReadStatus;
using zol::ini::WriteStatus;

// Paths are UTF-16 here and UTF-8 on the file system. A request reads the same few files key by
// key, so the last paths converted on this thread are kept with their conversions. The answer is
// valid until the next call on the thread.
const std::string& PathOf(const StringBase& file) {
  struct Converted {
    std::u16string path;
    std::string native;
  };
  thread_local std::array<Converted, 4> converted;
  thread_local std::size_t next = 0;
  // An entry without a path is never matched: it is one being made, or whose making failed. The
  // paths are compared as bytes: the paths of one folder differ only near their end, and a
  // comparison unit by unit walks the whole common part for each entry.
  const std::u16string_view wanted = file.view();
  for (const Converted& known : converted) {
    if (!known.path.empty() && known.path.size() == wanted.size() &&
        std::memcmp(known.path.data(), wanted.data(), wanted.size() * sizeof(char16_t)) == 0)
      return known.native;
  }
  Converted& made = converted[next];
  next = (next + 1) % converted.size();
  made.path.clear();
  made.native = PlgCfg::NativePath(file);
  made.path = file.view();
  return made.native;
}

// The file as it is now; a missing file has no document. A file that is there but cannot be read
// throws: answering it as empty would let a caller take a configuration it cannot see for one
// that holds nothing, and act on that (list no store types, delete as if nothing referred to one).
zol::ini::Snapshot Loaded(Env& env, const StringBase& file) {
  zol::ini::Snapshot snapshot = IniFiles::Of(env).Load(PathOf(file));
  if (snapshot.status != ReadStatus::Ok && snapshot.status != ReadStatus::Missing) {
    zol::support::RecordFailure(zol::ini::Describe(snapshot.status), PathOf(file));
    throw orv::plinth::exception::FileReadFailed();
  }
  return snapshot;
}

// Whether the edit of `file` was made; when not, its cause is recorded for the request.
bool Written(WriteStatus status, const StringBase& file) {
  if (status == WriteStatus::Ok) return true;
  zol::support::RecordFailure(zol::ini::Describe(status), PathOf(file));
  return false;
}

// Whether `name` may name a section to write; a blank one is refused, and recorded as the cause.
bool WritableName(const StringBase& name) {
  if (!IsBlankName(name)) return true;
  zol::support::RecordFailure("the name is blank");
  return false;
}

}  // namespace

StringBase ReadKey(Env& env, const StringBase& section, const StringBase& key,
                   const StringBase& file) {
  auto snapshot = Loaded(env, file);
  if (snapshot.status != ReadStatus::Ok) return StringBase();
  auto value = snapshot.view->Value(section.view(), key.view());
  return value ? StringBase(std::u16string_view(*value)) : StringBase();
}

std::vector<StringBase> SectionNames(Env& env, const StringBase& file) {
  std::vector<StringBase> names;
  auto snapshot = Loaded(env, file);
  if (snapshot.status != ReadStatus::Ok) return names;
  for (const std::u16string& name : snapshot.view->SectionNames())
    names.emplace_back(std::u16string_view(name));
  return names;
}

bool SectionExists(Env& env, const StringBase& name, const StringBase& file, bool exact) {
  auto snapshot = Loaded(env, file);
  if (snapshot.status != ReadStatus::Ok) return false;
  try {
    // The section the file's own matching finds answers at once when the comparison asked for
    // agrees with it; a name that the two compare differently is looked up by its collation key
    // (exactly spelled names by a walk over the sections), since a walk with the collator for
    // each of n sections opened would cost n² steps.
    if (const auto spelled = snapshot.view->SectionName(name.view())) {
      if (exact ? *spelled == name.view() : orv::plinth::CompareNoCase(*spelled, name.view()) == 0)
        return true;
    }
    if (!exact && !name.empty()) {
      // The collation's keys of every section name, which the file keeps once made.
      return snapshot.view->HasSectionKeyed(orv::plinth::NoCaseKey(name.view()),
                                            &orv::plinth::NoCaseKey);
    }
    for (const std::u16string& candidate : snapshot.view->SectionNames()) {
      if (exact ? candidate == name.view()
                : orv::plinth::CompareNoCase(candidate, name.view()) == 0)
        return true;
    }
  } catch (const std::exception&) {
    // No collator for the user's locale: the file's own case-insensitive match answers instead,
    // since this operation never throws.
    return snapshot.view->HasSection(name.view());
  }
  return false;
}

bool HasSection(Env& env, const StringBase& name, const StringBase& file) {
  auto snapshot = Loaded(env, file);
  return snapshot.status == ReadStatus::Ok && snapshot.view->HasSection(name.view());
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

bool WriteKey(Env& env, const StringBase& section, const StringBase& key, const StringBase& value,
              const StringBase& file) {
  return WritableName(section) &&
         Written(IniFiles::Of(env).WriteKey(PathOf(file), section.view(), key.view(), value.view()),
                 file);
}

bool WriteExistingKey(Env& env, const StringBase& section, const StringBase& key,
                      const StringBase& value, const StringBase& file) {
  return WritableName(section) &&
         Written(IniFiles::Of(env).WriteExistingKey(PathOf(file), section.view(), key.view(),
                                                    value.view()),
                 file);
}

namespace {

// The keys as the engine takes them; they refer to `keys`, which must outlive them.
std::vector<std::pair<std::u16string_view, std::u16string_view>> Lines(
    const std::vector<std::pair<const char16_t*, StringBase>>& keys) {
  std::vector<std::pair<std::u16string_view, std::u16string_view>> lines;
  lines.reserve(keys.size());
  for (const auto& [key, value] : keys) lines.emplace_back(key, value.view());
  return lines;
}

}  // namespace

bool WriteKeys(Env& env, const StringBase& section,
               const std::vector<std::pair<const char16_t*, StringBase>>& keys,
               const StringBase& file) {
  return WritableName(section) &&
         Written(IniFiles::Of(env).WriteKeys(PathOf(file), section.view(), Lines(keys)), file);
}

bool DeleteSection(Env& env, const StringBase& section, const StringBase& file) {
  return Written(IniFiles::Of(env).DeleteSection(PathOf(file), section.view()), file);
}

bool RenameSection(Env& env, const StringBase& oldName, const StringBase& newName,
                   const StringBase& file,
                   const std::vector<std::pair<const char16_t*, StringBase>>& keys) {
  return WritableName(newName) &&
         Written(IniFiles::Of(env).RenameSection(PathOf(file), oldName.view(), newName.view(),
                                                 Lines(keys)),
                 file);
}

bool CanWrite(Env& env, const StringBase& file) {
  return Written(IniFiles::Of(env).ProbeWrite(PathOf(file)), file);
}

bool FileExists(Env& env, const StringBase& path) {
  const std::string native = PathOf(path);
  return !native.empty() && IniFiles::Of(env).Exists(native);
}

bool CreateFileWithBytes(Env& env, const StringBase& path, std::string_view bytes, bool* existed) {
  const WriteStatus status = IniFiles::Of(env).CreateFile(PathOf(path), bytes);
  if (existed != nullptr) *existed = status == WriteStatus::Exists;
  // A file that is there already is no failure for every caller (the stores file made on first
  // use), so only the others are recorded.
  return status == WriteStatus::Exists ? false : Written(status, path);
}

}  // namespace PlgCfg::ini
