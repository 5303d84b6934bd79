// Listing the store types of a store-types file grows linearly with their number.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "sources/source_manager.h"
#include "support/charset.h"
#include "test_env.h"

namespace {

using orv::plinth::StringBase;

StringBase W(const std::string& text) { return StringBase(orv::plinth::Utf8ToUtf16(text)); }

void ListStoreTypes(benchmark::State& state) {
  const int64_t count = state.range(0);
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("zol-sources-bench-" + std::to_string(count));
  std::filesystem::create_directories(dir);
  {
    std::ofstream types(dir / "types.ini", std::ios::binary | std::ios::trunc);
    for (int64_t i = 0; i < count; ++i) {
      // Every tenth one an easy plug-in, hidden from the host version 1.0.0, so that the
      // visibility rule reads a key of every section as it lists.
      types << "[Type" << i << "]\r\ntype=Type" << i
            << "\r\nPlugIn=" << (i % 10 == 0 ? "zlpEasy.dll" : "plugin.dll")
            << "\r\nalias=Store type " << i << "\r\nCaching=YES\r\n";
    }
  }
  std::ofstream(dir / "stores.ini", std::ios::binary | std::ios::trunc) << "\xFF\xFE";

  // No registry and no library path: only the two files are read.
  zol::test::TestEnv env;
  PlgCfg::iSourceManager* manager = PlgCfg::CreateSourceManager(env);
  manager->SetStorageKind(PlgCfg::StorageOfStoreTypes, PlgCfg::StorageKindIniFile);
  manager->SetStorageKind(PlgCfg::StorageOfStores, PlgCfg::StorageKindIniFile);
  manager->SetSetting(PlgCfg::SettingStoreTypesFile, W((dir / "types.ini").string()));
  manager->SetSetting(PlgCfg::SettingStoresFile, W((dir / "stores.ini").string()));
  const size_t visible = static_cast<size_t>(count - (count + 9) / 10);
  for (auto _ : state) {
    const auto names = manager->GetStoreTypeNames();
    if (names.size() != visible) state.SkipWithError("not every store type was listed");
    benchmark::DoNotOptimize(names.data());
  }
  state.SetComplexityN(count);
  manager->Release();
  std::filesystem::remove_all(dir);
}

BENCHMARK(ListStoreTypes)
    ->Arg(1000)
    ->Arg(10000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace
