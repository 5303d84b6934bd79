// The configuration the targets of the command-line tool work on.
#pragma once

#include <filesystem>
#include <string>

#include "configuration.h"
#include "fuzz_require.h"
#include "fuzz_scratch.h"

namespace zolfuzz {

// The default store types and one store S of the store type CSV (a UTF-16 file) in a scratch
// folder, served by the driver built into the target with the store-type changes of `--env`
// allowed. Make it in LLVMFuzzerInitialize.
class ToolConfiguration {
 public:
  // `name` names the scratch folder.
  explicit ToolConfiguration(const std::string& name)
      : folder_(MakeScratchFolder(name)), storeTypes_(ReadBytes(ZOL_DEFAULT_STORE_TYPES)) {
    Require(!storeTypes_.empty());
    Reset();
  }

  // Writes both files again as they were at the start.
  void Reset() const {
    WriteBytes(folder_ / "sources.ini", storeTypes_);
    WriteBytes(folder_ / "kvrods.ini", stores_);
  }

  // What a session on the files is given: an empty driver path loads this program.
  zolcfg::Configuration Configuration() const {
    zolcfg::Configuration configuration;
    configuration.storeTypes = folder_ / "sources.ini";
    configuration.stores = folder_ / "kvrods.ini";
    configuration.bin = folder_;
    configuration.env = true;
    return configuration;
  }

 private:
  std::filesystem::path folder_;
  std::string storeTypes_;
  const std::string stores_ =
      "\xFF\xFE" + std::string("[\0S\0]\0\r\0\n\0T\0y\0p\0e\0=\0C\0S\0V\0\r\0\n\0", 26);
};

}  // namespace zolfuzz
