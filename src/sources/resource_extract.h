// Copying a resource out of a module (opened as a data file, never run) into a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/env.h"
#include "support/string_base.h"

namespace PlgCfg {

using orv::plinth::StringBase;

// The module that carries the default store-types files, their resource type and numbers: 109 for
// a store-types file alone (and for an additional store-types file), 110 for a store-types file
// beside an additional one.
inline constexpr char16_t kDefaultStoreTypesModule[] = u"ombra.dll";
inline constexpr char16_t kDefaultStoreTypesResourceType[] = u"initfile";
inline constexpr int32_t kDefaultStoreTypesResource = 109;
inline constexpr int32_t kDefaultStoreTypesBesideAdditionalResource = 110;

// Reads resource `number` (its low 16 bits) of type `type` (a name, or "#n" for the numbered type
// n) of module `module` (a path, or a bare name searched like a library) into `bytes`. False, with
// `bytes` empty, when the module cannot be read or the resource is missing; `unreadable` (may be
// null) then tells a module that is there but could not be read whole (see
// zol::pe::LoadModuleResource).
bool LoadResource(zol::platform::Env& env, const StringBase& module, int32_t number,
                  const StringBase& type, std::string& bytes, bool* unreadable = nullptr);

// A resource copied out into a temporary file, which exists as long as this object does (moved,
// never copied): the file stays open, is written and read back through the handle that made it,
// so that nobody can put another file in its place, and is removed with the object, or by Remove.
// Its maker's being alive is visible to other processes, which remove the file once it is gone.
class ExtractedFile {
 public:
  ExtractedFile() = default;
  ExtractedFile(ExtractedFile&& other) noexcept;
  ExtractedFile& operator=(ExtractedFile&& other) noexcept;
  ExtractedFile(const ExtractedFile&) = delete;
  ExtractedFile& operator=(const ExtractedFile&) = delete;
  ~ExtractedFile();

  // Whether no file is held.
  bool empty() const { return path_.empty(); }
  // The file's path (empty when none is held), for a reader that opens it by name.
  const StringBase& path() const { return path_; }
  // The file's whole content, read through its handle. False, with `bytes` empty, when none is
  // held, the read fails, or the file holds more than `maxBytes`.
  bool ReadBack(size_t maxBytes, std::string& bytes);
  // Closes and removes the file now; nothing is held afterwards.
  void Remove();

 private:
  friend ExtractedFile ExtractResourceToTempFile(zol::platform::Env& env, const StringBase& module,
                                                 int32_t number, const StringBase& type,
                                                 bool* notWritten);
  ExtractedFile(zol::platform::Env& env, const zol::platform::NewFile& file);

  zol::platform::Env* env_ = nullptr;
  zol::platform::NewFile file_;
  StringBase path_;
};

// Writes the resource (as LoadResource finds it) into a new file "VXA......" (mode 0600) in the
// user's folder for temporary files below the temporary folder (see Env::CreateTempFile) and
// answers it; empty on any failure, in which case no new file is left behind. `notWritten` (may
// be null) tells a resource that was read but could not be put into a temporary file (the folder
// is full or not writable, or its name is not UTF-8) from one that is not there.
ExtractedFile ExtractResourceToTempFile(zol::platform::Env& env, const StringBase& module,
                                        int32_t number, const StringBase& type,
                                        bool* notWritten = nullptr);

}  // namespace PlgCfg
