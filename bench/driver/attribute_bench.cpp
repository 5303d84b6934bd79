// One store-type attribute through the exports, as a host reads and writes it: a GetValues that
// finds the configuration files unchanged (their parse cached), and a SetValues, which replaces
// the store-types file on disk. Each has its floor beside it: one stat of that file, and one
// atomic replace of a file of the same size, flushed to disk (new file, write, fsync, rename,
// fsync of the folder), which is what any writer that cannot lose the file must pay.

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver_session.h"
#include "platform/posix_env.h"

namespace {

namespace fs = std::filesystem;
using zoltest::DriverSession;
using zoltest::Handle;

// The driver on a scratch configuration that it writes itself (the default store types), with the
// handle of the store type CSV. Made on first use; torn down at exit in the order a host does.
class Configuration {
 public:
  static Configuration& Get() {
    static Configuration configuration;
    return configuration;
  }

  DriverSession& session() { return *session_; }
  Handle* csv() const { return csv_; }
  const std::string& storeTypesFile() const { return storeTypesFile_; }

  ~Configuration() {
    if (csv_ != nullptr) csv_->Release();
    session_.reset();
    int32_t st = DataCache::Ok;
    library_.DriverInit(host_.get(), 1, &st);
    fs::remove_all(folder_);
  }

 private:
  Configuration() {
    std::string pattern = (fs::temp_directory_path() / "zol-attribute-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no scratch folder");
    folder_ = pattern;
    storeTypesFile_ = (folder_ / "types.ini").string();
    int32_t st = DataCache::Ok;
    library_.DriverInit(host_.get(), 0, &st);
    if (st != DataCache::Ok) throw std::runtime_error("DriverInit failed");
    session_ = std::make_unique<DriverSession>(
        zolhost::ExportsOf(library_),
        zoltest::Tagged(u"store_types", (folder_ / "types.ini").u16string()) +
            zoltest::Tagged(u"stores", (folder_ / "stores.ini").u16string()));
    if (!session_->ready()) throw std::runtime_error("the driver did not start");
    std::vector<Handle*> types;
    session_->List(u"store_type", 0, 1000, types);
    for (Handle* type : types) {
      std::u16string name;
      if (csv_ == nullptr && session_->GetText(type, u"name", name) == DataCache::Ok &&
          name == u"CSV") {
        csv_ = type;
      } else {
        type->Release();
      }
    }
    if (csv_ == nullptr) throw std::runtime_error("no store type CSV");
    // The first reading of a store type writes what it derives back; the timed ones only read.
    std::u16string ignored;
    session_->GetText(csv_, u"description", ignored);
  }

  zolhost::DriverLibrary library_{ZOL_DRIVER_PATH};
  zolhost::ModuleHandle host_ = zolhost::ModuleHandle::SubstituteHost();
  fs::path folder_;
  std::string storeTypesFile_;
  std::unique_ptr<DriverSession> session_;
  Handle* csv_ = nullptr;
};

void BM_GetValuesOfOneAttribute(benchmark::State& state) {
  Configuration& configuration = Configuration::Get();
  std::u16string description;
  for (auto _ : state) {
    if (configuration.session().GetText(configuration.csv(), u"description", description) !=
        DataCache::Ok)
      state.SkipWithError("GetValues failed");
    benchmark::DoNotOptimize(description.data());
  }
}
BENCHMARK(BM_GetValuesOfOneAttribute);

void BM_StatOfTheStoreTypesFile(benchmark::State& state) {
  const std::string& path = Configuration::Get().storeTypesFile();
  for (auto _ : state) {
    struct stat st {};
    benchmark::DoNotOptimize(::stat(path.c_str(), &st));
  }
}
BENCHMARK(BM_StatOfTheStoreTypesFile);

void BM_SetValuesOfOneAttribute(benchmark::State& state) {
  Configuration& configuration = Configuration::Get();
  // Two values of one length in turn: every call changes the file, and its size stays.
  const std::u16string values[] = {u"Comma separated values (first)",
                                   u"Comma separated values (other)"};
  size_t turn = 0;
  for (auto _ : state) {
    if (configuration.session().SetText(configuration.csv(), u"description", values[turn ^= 1]) !=
        DataCache::Ok)
      state.SkipWithError("SetValues failed");
  }
}
BENCHMARK(BM_SetValuesOfOneAttribute)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_AtomicReplaceOfTheSameSize(benchmark::State& state) {
  const std::string& target = Configuration::Get().storeTypesFile();
  const std::string scratch = target + ".floor";
  const std::string bytes(fs::file_size(target), 'x');
  zol::platform::PosixEnv env(zol::platform::Flushing::On);
  {
    std::ofstream out(scratch, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) state.SkipWithError("no scratch file");
  }
  for (auto _ : state) {
    zol::platform::NewFile file;
    if (env.CreateBeside(scratch, nullptr, file) != zol::platform::FsStatus::Ok ||
        env.Write(file, bytes) != zol::platform::FsStatus::Ok ||
        env.Flush(file) != zol::platform::FsStatus::Ok ||
        env.Rename(file, scratch, true) != zol::platform::FsStatus::Ok ||
        env.FlushFolder(scratch) != zol::platform::FsStatus::Ok) {
      state.SkipWithError("replacing the file failed");
    }
    env.Discard(file);
  }
  env.RemoveFile(scratch);
}
BENCHMARK(BM_AtomicReplaceOfTheSameSize)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
