// A per-test folder with INI files and a source manager configured on them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pe_writer.h"
#include "scratch_folder.h"
#include "test_env.h"

#include "sources/source_manager.h"
#include "support/string_base.h"

namespace sources_test {

using orv::plinth::StringBase;

// UTF-16 form of a UTF-8 text.
StringBase W(const std::string& text);
// UTF-8 form of a UTF-16 text.
std::string N(const StringBase& text);

class SourcesTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Full path of `name` inside the test folder.
  std::string Path(const std::string& name) const;
  StringBase WPath(const std::string& name) const { return W(Path(name)); }
  // Writes `bytes` to `name` in the test folder (folders created as needed).
  void WriteFile(const std::string& name, const std::string& bytes) const;
  // The bytes of `name`; empty when it does not exist.
  std::string ReadFile(const std::string& name) const;
  bool Exists(const std::string& name) const;
  // Writes a resource-only module to `name`: its resources, and a version block when
  // `productVersion` is not empty.
  void WriteModule(const std::string& name, std::vector<mkpe::Resource> resources,
                   const std::string& productVersion = "") const;
  // Makes the test folder the place where "ombra.dll" is found.
  void FindModulesHere();
  // Points the registry at a REGEDIT4 file in the test folder holding `body` below its header.
  void SetRegistry(const std::string& body);

  // A manager through env_ on "types.ini", "stores.ini" (and "extra.ini" when `additional`), bin
  // path "bin/", storage kinds set to the INI file. Released by TearDown.
  PlgCfg::iSourceManager* Manager(bool additional = false);
  // Sets the host version settings.
  void SetHostVersion(const char* major, const char* minor, const char* update);

  zol::test::ScratchFolder folder_{"sources"};
  std::filesystem::path dir_ = folder_.path();
  // The environment of every manager and every INI call of the test: no registry and no library
  // path until the test sets them, current directory "cwd" (empty) in the test folder.
  zol::test::TestEnv env_;
  PlgCfg::iSourceManager* manager_ = nullptr;
};

}  // namespace sources_test
