// The driver library's dynamic symbol table holds the 31 exports and nothing else of ours.
#include <gtest/gtest.h>
#include <zol/exports.h>

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace {

// Defined dynamic symbols of a shared library, as nm lists them.
std::set<std::string> DefinedDynamicSymbols(const std::string& path) {
  const std::string command = "nm -D --defined-only '" + path + "' 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return {};
  std::set<std::string> names;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
    std::istringstream fields(line);
    std::string address, kind, name;
    if (fields >> address >> kind >> name) names.insert(name);
  }
  return names;
}

TEST(ExportedSymbols, AreExactlyTheDriverEntryPoints) {
  std::set<std::string> expected;
#define ZOL_EXPECT_EXPORT(Name) expected.insert("ZOL_102_" #Name);
  ZOL_FOR_EACH_EXPORT(ZOL_EXPECT_EXPORT)
#undef ZOL_EXPECT_EXPORT
  ASSERT_EQ(expected.size(), 31u);

  EXPECT_EQ(DefinedDynamicSymbols(ZOL_DRIVER_PATH), expected);
}

}  // namespace
