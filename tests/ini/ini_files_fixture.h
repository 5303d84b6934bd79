// The INI file tests' shared ground: a scratch folder with one file name, the real environment
// wrapped in one that injects faults, and the engine over it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "fault_env.h"
#include "ini/ini_files.h"
#include "ini_test_util.h"
#include "platform/system_env.h"

namespace zol::ini::testing {

using namespace std::chrono_literals;

inline std::optional<std::u16string> ValueIn(IniFiles& files, const std::string& path,
                                             std::u16string_view section, std::u16string_view key) {
  Snapshot s = files.Load(path);
  return s.document ? s.document->Value(section, key) : std::nullopt;
}

class IniFilesTest : public ::testing::Test {
 protected:
  // The file's identity and change time as the system tells them: a file replaced or written
  // since shows another.
  platform::FileStamp StampOf(const std::string& path) {
    platform::FileStamp stamp;
    EXPECT_EQ(real_.Stat(path, stamp), platform::FsStatus::Ok) << path;
    return stamp;
  }

  zol::test::IniScratchFolder folder_;
  std::string path_ = folder_.File("f.ini");
  platform::SystemEnv real_{platform::Flushing::Off};
  zol::test::FaultEnv env_{real_};
  IniFiles files_{env_, IniFiles::Options{200ms, 64}};
};

}  // namespace zol::ini::testing
