#include "sources_fixture.h"

#include <fstream>
#include <iterator>

#include "support/charset.h"

namespace sources_test {

StringBase W(const std::string& text) { return StringBase(orv::plinth::Utf8ToUtf16(text)); }

std::string N(const StringBase& text) { return text.toUtf8(); }

void SourcesTest::SetUp() {
  std::filesystem::create_directories(dir_ / "bin");
  std::filesystem::create_directories(dir_ / "cwd");
  env_.SetCurrentDirectory(Path("cwd"));
}

void SourcesTest::TearDown() {
  if (manager_ != nullptr) {
    EXPECT_EQ(manager_->Release(), 0u);
  }
  manager_ = nullptr;
}

std::string SourcesTest::Path(const std::string& name) const { return (dir_ / name).string(); }

void SourcesTest::WriteFile(const std::string& name, const std::string& bytes) const {
  std::filesystem::create_directories((dir_ / name).parent_path());
  // Binary mode keeps line ends and byte order marks exactly as given. The stream closes on
  // return, so the manager can read the complete file at once.
  std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string SourcesTest::ReadFile(const std::string& name) const {
  std::ifstream in(Path(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool SourcesTest::Exists(const std::string& name) const {
  return std::filesystem::exists(dir_ / name);
}

void SourcesTest::WriteModule(const std::string& name, std::vector<mkpe::Resource> resources,
                              const std::string& productVersion) const {
  if (!productVersion.empty()) {
    mkpe::VersionInfo info;
    ASSERT_TRUE(mkpe::ParseVersionNumbers(productVersion, info.productVersion));
    info.stringTables.push_back(
        {u"040904b0",
         {{u"ProductVersion", std::u16string(productVersion.begin(), productVersion.end())}}});
    info.translations.push_back({0x0409, 0x04b0});
    mkpe::Resource version;
    version.typeNumber = 16;
    version.id = 1;
    version.data = mkpe::BuildVersionBlock(info);
    resources.push_back(std::move(version));
  }
  WriteFile(name, mkpe::BuildResourceImage(resources));
}

void SourcesTest::FindModulesHere() {
#ifdef _WIN32
  // The system searches the library's folder and the executable's first: both are the test
  // folder, so that the modules of the build beside the test program are not found instead.
  env_.SetLibraryFolder(dir_.string());
  env_.SetExecutablePath((dir_ / "host.exe").string());
#else
  env_.SetVariable("LD_LIBRARY_PATH", dir_.string());
#endif
}

void SourcesTest::SetRegistry(const std::string& body) {
  WriteFile("registry.reg", "REGEDIT4\r\n\r\n" + body);
  env_.SetVariable("ZOL_REGISTRY_FILE", Path("registry.reg"));
}

PlgCfg::iSourceManager* SourcesTest::Manager(bool additional) {
  if (manager_ == nullptr) manager_ = PlgCfg::CreateSourceManager(env_);
  manager_->SetStorageKind(PlgCfg::StorageOfStoreTypes, PlgCfg::StorageKindIniFile);
  manager_->SetStorageKind(PlgCfg::StorageOfStores, PlgCfg::StorageKindIniFile);
  manager_->SetSetting(PlgCfg::SettingStoreTypesFile, WPath("types.ini"));
  manager_->SetSetting(PlgCfg::SettingAdditionalStoreTypesFile,
                       additional ? WPath("extra.ini") : StringBase());
  manager_->SetSetting(PlgCfg::SettingStoresFile, WPath("stores.ini"));
  manager_->SetSetting(PlgCfg::SettingBinPath, WPath("bin/"));
  return manager_;
}

void SourcesTest::SetHostVersion(const char* major, const char* minor, const char* update) {
  manager_->SetSetting(PlgCfg::SettingHostMajor, StringBase(major));
  manager_->SetSetting(PlgCfg::SettingHostMinor, StringBase(minor));
  manager_->SetSetting(PlgCfg::SettingHostUpdate, StringBase(update));
}

}  // namespace sources_test
