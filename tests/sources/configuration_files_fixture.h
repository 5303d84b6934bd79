// The configuration files test's ground: the default sets in a module "ombra.dll" the test
// writes, and a source manager over the test's folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sources/ini_access.h"
#include "sources_fixture.h"

namespace sources_test {

using Names = std::vector<std::string>;

// The default sets: 109 for the store-types file (and the additional one), 110 for the store-types
// file beside an additional one.
constexpr const char* kDefaultSet =
    "[CSV]\ntype=CSV\nPlugIn=zlpCsv.dll\n"
    "[IndexService]\ntype=IndexService\nPlugIn=zlpIndex.dll\n"
    "DefaultCfg=\"zlpIndex.dll\" initfile 3\nIcon=\"zlpIndex.dll\" ICO 2\n"
    "[Easy]\ntype=Easy\nPlugIn=zlpEasy.dll\n";
constexpr const char* kBesideAdditionalSet = "[Beside]\ntype=Beside\nPlugIn=zlpBeside.dll\n";

class ConfigurationFilesTest : public SourcesTest {
 protected:
  void SetUp() override {
    SourcesTest::SetUp();
    FindModulesHere();
  }
  void WriteOmbra() const {
    mkpe::Resource defaults{u"initfile", 0, 109, 0, *mkpe::Utf8ToUtf16LeText(kDefaultSet)};
    mkpe::Resource beside{u"initfile", 0, 110, 0, *mkpe::Utf8ToUtf16LeText(kBesideAdditionalSet)};
    WriteModule("ombra.dll", {defaults, beside});
  }
  std::string Key(const char16_t* section, const char16_t* key, const char* file = "types.ini") {
    return N(PlgCfg::ini::ReadKey(env_, section, key, WPath(file)));
  }
  static std::vector<std::string> Narrow(const std::vector<StringBase>& names) {
    std::vector<std::string> out;
    for (const StringBase& name : names) out.push_back(N(name));
    return out;
  }
};

}  // namespace sources_test
