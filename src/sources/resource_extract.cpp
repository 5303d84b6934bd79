/*
 * Reads a module's resource into memory and, when asked, puts it into a temporary file held by a
 * move-only owner. The bytes are loaded before the file is created, so a missing resource creates
 * nothing. The owner takes the new file over before the first write, so each failure after that
 * discards it through the destructor. A non-null `env_` marks ownership, and moving or removing
 * clears it.
 */
#include "sources/resource_extract.h"

#include <string>
#include <utility>

#include "pe/module_file.h"
#include "sources/paths.h"

namespace PlgCfg {

bool LoadResource(zol::platform::Env& env, const StringBase& module, int32_t number,
                  const StringBase& type, std::string& bytes, bool* unreadable) {
  bytes.clear();
  const zol::pe::ResourceType resourceType = zol::pe::ResourceType::FromText(type.view());
  // The mask makes the narrowing explicit: 65645 (0x1006D) asks for resource 109, and -1 for
  // 65535.
  return zol::pe::LoadModuleResource(env, NativePath(module), resourceType,
                                     static_cast<uint16_t>(number & 0xFFFF), bytes, unreadable);
}

ExtractedFile::ExtractedFile(zol::platform::Env& env, const zol::platform::NewFile& file)
    : env_(&env), file_(file), path_(FromNativePath(file.path)) {}

// Taking `env_` from the source makes its destructor's Remove do nothing, so the file is discarded
// once, by the new owner.
ExtractedFile::ExtractedFile(ExtractedFile&& other) noexcept
    : env_(std::exchange(other.env_, nullptr)),
      file_(std::exchange(other.file_, zol::platform::NewFile{})),
      path_(std::exchange(other.path_, StringBase())) {}

ExtractedFile& ExtractedFile::operator=(ExtractedFile&& other) noexcept {
  // Without this test, a self-move would discard the very file it is meant to keep.
  if (this != &other) {
    Remove();
    env_ = std::exchange(other.env_, nullptr);
    file_ = std::exchange(other.file_, zol::platform::NewFile{});
    path_ = std::exchange(other.path_, StringBase());
  }
  return *this;
}

ExtractedFile::~ExtractedFile() { Remove(); }

bool ExtractedFile::ReadBack(size_t maxBytes, std::string& bytes) {
  bytes.clear();
  return env_ != nullptr && env_->ReadBack(file_, maxBytes, bytes) == zol::platform::FsStatus::Ok;
}

void ExtractedFile::Remove() {
  // The discard needs `file_`, so it comes before the reset; with `env_` null afterwards, a second
  // call or the destructor does nothing.
  if (env_ != nullptr) env_->Discard(file_);
  env_ = nullptr;
  file_ = zol::platform::NewFile{};
  path_.clear();
}

ExtractedFile ExtractResourceToTempFile(zol::platform::Env& env, const StringBase& module,
                                        int32_t number, const StringBase& type, bool* notWritten) {
  if (notWritten != nullptr) *notWritten = false;
  std::string bytes;
  if (!LoadResource(env, module, number, type, bytes)) return ExtractedFile();
  // The resource is there: whatever fails from here on is the temporary folder's.
  const auto failed = [notWritten] {
    if (notWritten != nullptr) *notWritten = true;
    return ExtractedFile();
  };
  zol::platform::NewFile file;
  if (env.CreateTempFile(env.TempFolder(), "VXA", file) != zol::platform::FsStatus::Ok)
    return failed();
  ExtractedFile extracted(env, file);
  // A temporary folder whose name is not UTF-8 would not survive the trip to text and back. A
  // failed write leaves a part of the resource, which the file's removal takes away.
  if (NativePath(extracted.path_) != extracted.file_.path ||
      env.Write(extracted.file_, bytes) != zol::platform::FsStatus::Ok)
    return failed();
  return extracted;
}

}  // namespace PlgCfg
