// The record layer on hostile files. The input gives a store-types file, a stores file and
// optionally an additional store-types file (bytes as they are: 8-bit, UTF-8 or UTF-16LE), then a
// name and a text. A source manager on them lists everything; every attribute of every store
// type and source is read, and a store type and a source are created under the fuzzed name.
// What must hold: no crash or leak; reading writes no section the listings do not show and
// removes none; a refused creation leaves the files as they were; a created name is found again;
// every file still reads.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "pe_writer.h"
#include "ini/ini_files.h"
#include "sources/source.h"
#include "sources/source_manager.h"
#include "fuzz_require.h"
#include "fuzz_scratch.h"
#include "test_env.h"

namespace {

using orv::plinth::StringBase;
using PlgCfg::iSource;
using PlgCfg::iSourceType;
namespace fs = std::filesystem;
namespace ini = zol::ini;

fs::path scratch;
// What the records see of the system: the scratch folder as temporary folder and current
// directory, no registry, no library path.
zol::test::TestEnv env;

std::string Path(const char* name) { return (scratch / name).string(); }
StringBase WPath(const char* name) { return StringBase(Path(name).c_str()); }

// What the file holds as the engine sees it: its listed sections, and whether it has one with the
// empty name (which no listing shows).
struct Shape {
  std::vector<std::u16string> sections;
  bool blankSection = false;
  bool operator==(const Shape&) const = default;
};

Shape ShapeOf(const char* name) {
  const ini::Snapshot snapshot = ini::IniFiles::Of(env).Load(Path(name));
  Require(snapshot.status == ini::ReadStatus::Ok || snapshot.status == ini::ReadStatus::Missing);
  if (!snapshot.document) return {};
  return {snapshot.document->SectionNames(), snapshot.document->HasSection(u"")};
}

StringBase Utf16(FuzzedDataProvider& input, size_t maxUnits) {
  std::string bytes = input.ConsumeRandomLengthString(maxUnits * 2);
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  return StringBase(std::u16string_view(units));
}

void ReadStoreType(iSourceType& type) {
  (void)type.GetDefaultFileFilter();
  (void)type.GetFileFilter(false);
  (void)type.GetFileFilter(true);
  (void)type.GetAllFileFilters();
  (void)type.GetDefaultCfg();
  (void)type.GetDefaultCfgFile();
  (void)type.GetDefaultCfgFile();  // a held copy is answered again
  (void)type.HasExtractedFile();
  (void)type.GetType();
  (void)type.GetAlias();
  (void)type.GetVersion();
  (void)type.GetEasyPluginParam();
  (void)type.GetProgId();
  (void)type.GetGuiComponentFile();
  (void)type.GetClsid();
  (void)type.GetClsidText();
  (void)type.GetHelpId();
  (void)type.GetHelpIdText();
  (void)type.GetHelpFile();
  (void)type.GetPlugInPath();
  (void)type.GetTypeName();
  (void)type.GetIcon();
  (void)type.IsReadOnly();
  (void)type.IsCaching();
  (void)type.IsFilterCaseSensitive();
  (void)type.IsSystem();
  (void)type.GetRefCount();
  (void)type.GetDescription();
  (void)type.GetModelType();
  uint32_t size = 0;
  bool notExtracted = false;
  const uint8_t* icon = type.GetIconData(size, notExtracted);
  Require((icon == nullptr) == (size == 0));
  Require(!(icon != nullptr && notExtracted));
  (void)type.IsProtected();
  (void)type.GetEditMode();
  (void)type.IsEasyPlugin();
  (void)type.IsGraphonPlugin();
  (void)type.GetPlugIn();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  scratch = MakeScratchFolder("records");
  fs::create_directories(scratch / "bin");
  fs::create_directories(scratch / "tmp");
  // A plug-in module with a version and resources, for versions, icons and configurations.
  mkpe::VersionInfo info;
  mkpe::ParseVersionNumbers("11.2.3", info.productVersion);
  info.stringTables.push_back({u"040904b0", {{u"ProductVersion", u"11.2.3"}}});
  info.translations.push_back({0x0409, 0x04b0});
  mkpe::Resource version{u"", 16, 1, 0, mkpe::BuildVersionBlock(info)};
  const std::string module =
      mkpe::BuildResourceImage({version, mkpe::Resource{u"ICO", 0, 1, 0, "icon"},
                                mkpe::Resource{u"STP", 0, 2, 0, "[cfg]\n"}});
  WriteBytes(Path("bin/p.dll"), module);
  WriteBytes(Path("bin/i.ico"), "icon file");
  WriteBytes(Path("bin/c.stp"), "[cfg]\n");
  env.SetTempFolder(Path("tmp"));
  env.SetCurrentDirectory(scratch.string());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const bool additional = input.ConsumeBool();
  const StringBase name = Utf16(input, 16);
  const StringBase text = Utf16(input, 32);
  WriteBytes(Path("types.ini"), input.ConsumeRandomLengthString(4096));
  WriteBytes(Path("extra.ini"), input.ConsumeRandomLengthString(4096));
  WriteBytes(Path("stores.ini"), input.ConsumeRemainingBytesAsString());

  PlgCfg::iSourceManager* manager = PlgCfg::CreateSourceManager(env);
  manager->SetStorageKind(PlgCfg::StorageOfStoreTypes, PlgCfg::StorageKindIniFile);
  manager->SetStorageKind(PlgCfg::StorageOfStores, PlgCfg::StorageKindIniFile);
  manager->SetSetting(PlgCfg::SettingStoreTypesFile, WPath("types.ini"));
  manager->SetSetting(PlgCfg::SettingAdditionalStoreTypesFile,
                      additional ? WPath("extra.ini") : StringBase());
  manager->SetSetting(PlgCfg::SettingStoresFile, WPath("stores.ini"));
  manager->SetSetting(PlgCfg::SettingBinPath, StringBase((Path("bin") + "/").c_str()));
  manager->SetSetting(PlgCfg::SettingHostMajor, u"2");

  const char* files[] = {"types.ini", "extra.ini", "stores.ini"};
  std::vector<Shape> before;
  for (const char* file : files) before.push_back(ShapeOf(file));

  const std::vector<StringBase> typeNames = manager->GetStoreTypeNames();
  for (const StringBase& typeName : typeNames) {
    iSourceType* type = manager->OpenStoreType(typeName);
    Require(type != nullptr);
    ReadStoreType(*type);
    (void)manager->GetSourceNames(typeName);
    type->Release();
  }
  for (const StringBase& sourceName : manager->GetSourceNames(StringBase())) {
    iSource* source = manager->OpenSource(sourceName);
    Require(source != nullptr);
    Require(source->GetName() == sourceName);
    (void)source->GetParams();
    (void)source->IsSourceProtected();
    (void)source->IsOfType(text);
    ReadStoreType(*source);
    source->Release();
  }
  (void)manager->GetGuiComponentFiles();
  for (size_t i = 0; i < std::size(files); ++i) Require(ShapeOf(files[i]) == before[i]);
  Require(HoldsNoFile(scratch / "tmp"));  // every copy taken out of a module was given back

  const std::string types = ReadBytes(Path("types.ini"));
  const std::string stores = ReadBytes(Path("stores.ini"));
  const PlgCfg::CreateStoreTypeResult typeCreated = manager->CreateStoreType(name, u"p.dll", text);
  if (typeCreated == PlgCfg::StoreTypeNameInvalid) Require(ReadBytes(Path("types.ini")) == types);
  if (typeCreated == PlgCfg::StoreTypeCreated) {
    iSourceType* created = manager->OpenStoreType(name);
    Require(created != nullptr);
    Require(created->GetType() == name);
    created->Release();
  }
  const PlgCfg::CreateSourceResult sourceCreated = manager->CreateSource(name, name, text);
  if (sourceCreated == PlgCfg::SourceNameTaken) Require(ReadBytes(Path("stores.ini")) == stores);
  if (sourceCreated == PlgCfg::SourceCreated) {
    bool listed = false;
    for (const StringBase& sourceName : manager->GetSourceNames(StringBase()))
      listed |= sourceName == name;
    Require(listed);
  }
  for (size_t i = 0; i < std::size(files); ++i)
    Require(!ShapeOf(files[i]).blankSection || before[i].blankSection);
  manager->Release();
  return 0;
}
