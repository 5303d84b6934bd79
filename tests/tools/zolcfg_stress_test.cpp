// zolcfg under a hostile environment: many programs at once on one configuration folder making
// conflicting changes, and programs killed in the middle of a change that spans both files. Every
// operation must be whole or absent, as every later command and the files themselves show.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <unistd.h>  // execv
#endif

#include "file_bytes.h"
#include "child_process.h"
#include "ini/ini_document.h"
#include "program_run.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using zol::ini::IniDocument;
using zol::test::ChildProcess;

const fs::path kProgram = ZOLCFG_PATH;

using zol::test::ReadBytes;
using zol::test::WriteBytes;

std::u16string Wide(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }
std::string Narrow(const std::u16string& ascii) { return {ascii.begin(), ascii.end()}; }

// Zolcfg <out> <err> <arguments...>: zolcfg with the arguments, its standard output and error
// into the files; exits with its exit code. On POSIX the child becomes zolcfg, so that killing the
// child kills zolcfg itself.
ZOL_CHILD_MODE(Zolcfg) {
  if (args.size() < 2) return 125;
  std::vector<std::string> argv{kProgram.string()};
  argv.insert(argv.end(), args.begin() + 2, args.end());
#ifdef _WIN32
  return zol::test::RunProgram(argv, {}, args[0], args[1]);
#else
  if (!std::freopen(args[0].c_str(), "w", stdout) || !std::freopen(args[1].c_str(), "w", stderr))
    return 127;
  std::vector<char*> pointers;
  for (std::string& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  ::execv(pointers[0], pointers.data());
  return 127;
#endif
}

struct Result {
  int exit = -1;
  std::string out;
  std::string err;
};

// A scratch folder with the configuration folder "cfg" in it, removed afterwards.
class ZolcfgStressTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(root_ / "cfg"); }

  fs::path Folder() const { return root_ / "cfg"; }
  fs::path StoreTypesFile() const { return Folder() / "sources.ini"; }
  fs::path StoresFile() const { return Folder() / "kvrods.ini"; }

  // zolcfg --dir FOLDER ARGUMENTS..., run to its end (an import keeps its backups in the scratch
  // folder).
  Result Run(std::vector<std::string> arguments, const fs::path& folder = {}) {
    arguments.insert(arguments.begin(), {"--dir", (folder.empty() ? Folder() : folder).string()});
    arguments.insert(arguments.begin(), kProgram.string());
    const fs::path out = root_ / "stdout", err = root_ / "stderr";
    const std::string state = (root_ / "state").string();
    Result result;
    result.exit = zol::test::RunProgram(
        arguments, {"XDG_STATE_HOME=" + state, "LOCALAPPDATA=" + state}, out, err);
    result.out = ReadBytes(out);
    result.err = ReadBytes(err);
    return result;
  }

  // zolcfg --dir cfg ARGUMENTS... started in a child process, its output into OUTPUT.out and
  // OUTPUT.err.
  ChildProcess Start(std::vector<std::string> arguments, const fs::path& output) {
    arguments.insert(arguments.begin(),
                     {fs::path(output).concat(".out").string(),
                      fs::path(output).concat(".err").string(), "--dir", Folder().string()});
    return ChildProcess("Zolcfg", arguments);
  }

  const zol::test::ScratchFolder scratch_{"zolcfg-stress"};
  const fs::path& root_ = scratch_.path();
};

// The names of the sections of `document` as written.
std::vector<std::string> SectionsOf(const IniDocument& document) {
  std::vector<std::string> names;
  for (const std::u16string& name : document.SectionNames()) names.push_back(Narrow(name));
  return names;
}

std::string ValueOf(const IniDocument& document, const std::string& section, const char16_t* key) {
  const std::optional<std::u16string> value = document.Value(Wide(section), key);
  return value ? Narrow(*value) : "<missing>";
}

// What holds of the two files whatever ran before: no store-types section without its plug-in and
// type keys, no stores section without its store type and name, and no store naming a store type
// the store-types file lacks.
void ExpectWholeSections(const IniDocument& storeTypes, const IniDocument& stores) {
  for (const std::string& name : SectionsOf(storeTypes)) {
    EXPECT_TRUE(storeTypes.Value(Wide(name), u"PlugIn"))
        << "store type [" << name << "] without PlugIn";
    EXPECT_TRUE(storeTypes.Value(Wide(name), u"type"))
        << "store type [" << name << "] without type";
  }
  for (const std::string& name : SectionsOf(stores)) {
    const std::optional<std::u16string> type = stores.Value(Wide(name), u"Type");
    EXPECT_TRUE(type) << "store [" << name << "] without Type";
    EXPECT_EQ(ValueOf(stores, name, u"Name"), name) << "store [" << name << "]";
    if (type) {
      EXPECT_TRUE(storeTypes.HasSection(*type))
          << "store [" << name << "] names store type " << Narrow(*type);
    }
  }
}

// What holds of every document export prints: every entry has a name, and every store's store
// type is in the document.
void ExpectWholeExport(const Json& document) {
  ASSERT_TRUE(document.is_object());
  std::vector<std::string> storeTypes;
  for (const Json& storeType : document["storetypes"]) {
    ASSERT_TRUE(storeType["name"].is_string()) << storeType.dump();
    EXPECT_FALSE(storeType["name"].get<std::string>().empty());
    storeTypes.push_back(storeType["name"]);
  }
  for (const Json& store : document["stores"]) {
    ASSERT_TRUE(store["name"].is_string()) << store.dump();
    // A relation to one object: its name, or null.
    const Json& type = store["storetype"];
    ASSERT_TRUE(type.is_string() || type.is_null()) << store.dump();
    if (type.is_string()) {
      EXPECT_NE(std::find(storeTypes.begin(), storeTypes.end(), type), storeTypes.end())
          << store.dump();
    }
  }
}

// The operations one round runs at once, each a program of its own; every conflicting pair works
// on names of its own round.
enum Operation {
  kCreateSameCsv,   // create store Same --type CSV --parameter pA
  kCreateSameDat,   // create store Same --type DAT --parameter pB
  kCreateTypeCsv,   // create storetype Twin --plugin zlpCsv.dll alias=a
  kCreateTypeDat,   // create storetype Twin --plugin zlpDat.dll alias=b
  kSetParameter,    // set store A parameter X
  kRenameStoreA,    // rename store A B
  kSetAlias,        // set storetype T alias Y
  kDeleteType,      // delete storetype T
  kCreateStoreOfT,  // create store S --type T
  kRenameTypeToV,   // rename storetype U V
  kRenameTypeToQ,   // rename storetype U Q
  kCreateStoreOfU,  // create store W --type U
  kRenameStoreToX,  // rename store R RX
  kRenameStoreToY,  // rename store R RY
  kShowT,           // show storetype T (its reads write derived values back)
  kShowU,           // show storetype U
  kListStoreTypes,
  kListStores,
  kExport,
  kExportAgain,
  kOperations
};

// Two creates of one name, two renames of one store type, a rename against an attribute write,
// a deletion against a creation and an attribute write, reads and exports: every one reports
// success exactly when its effect is in the files, and nothing is half done.
TEST_F(ZolcfgStressTest, ProgramsAtOnceLeaveEveryOperationWholeOrUndone) {
  constexpr int kRounds = 12;
  ASSERT_EQ(Run({"list", "storetypes"}).exit, 0);  // the default store types
  std::vector<std::string> exports;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string r = std::to_string(round);
    const std::string same = "Same" + r, twin = "Twin" + r, a = "A" + r, b = "B" + r, t = "T" + r,
                      s = "S" + r, u = "U" + r, v = "V" + r, q = "Q" + r, w = "W" + r,
                      store = "R" + r, storeX = "RX" + r, storeY = "RY" + r;
    ASSERT_EQ(Run({"--env", "create", "storetype", t, "--plugin", "zlpCsv.dll"}).exit, 0);
    ASSERT_EQ(Run({"--env", "create", "storetype", u, "--plugin", "zlpCsv.dll"}).exit, 0);
    ASSERT_EQ(Run({"create", "store", a, "--type", "CSV", "--parameter", "p" + r}).exit, 0);
    ASSERT_EQ(Run({"create", "store", store, "--type", "DAT"}).exit, 0);

    std::vector<std::vector<std::string>> operations(kOperations);
    operations[kCreateSameCsv] = {"create", "store",       same,    "--type",
                                  "CSV",    "--parameter", "pA" + r};
    operations[kCreateSameDat] = {"create", "store",       same,    "--type",
                                  "DAT",    "--parameter", "pB" + r};
    operations[kCreateTypeCsv] = {"--env",    "create",     "storetype",  twin,
                                  "--plugin", "zlpCsv.dll", "alias=a" + r};
    operations[kCreateTypeDat] = {"--env",    "create",     "storetype",  twin,
                                  "--plugin", "zlpDat.dll", "alias=b" + r};
    operations[kSetParameter] = {"set", "store", a, "parameter", "X" + r};
    operations[kRenameStoreA] = {"rename", "store", a, b};
    operations[kSetAlias] = {"set", "storetype", t, "alias", "Y" + r};
    operations[kDeleteType] = {"--env", "delete", "storetype", t};
    operations[kCreateStoreOfT] = {"create", "store", s, "--type", t};
    operations[kRenameTypeToV] = {"rename", "storetype", u, v};
    operations[kRenameTypeToQ] = {"rename", "storetype", u, q};
    operations[kCreateStoreOfU] = {"create", "store", w, "--type", u};
    operations[kRenameStoreToX] = {"rename", "store", store, storeX};
    operations[kRenameStoreToY] = {"rename", "store", store, storeY};
    operations[kShowT] = {"--json", "show", "storetype", t};
    operations[kShowU] = {"--json", "show", "storetype", u};
    operations[kListStoreTypes] = {"--json", "list", "storetypes"};
    operations[kListStores] = {"--json", "list", "stores"};
    operations[kExport] = {"--json", "export"};
    operations[kExportAgain] = {"--json", "export"};

    std::vector<ChildProcess> programs;
    for (int i = 0; i < kOperations; ++i) {
      programs.push_back(Start(operations[i], root_ / ("op" + std::to_string(i))));
    }
    std::vector<Result> results(kOperations);
    for (int i = 0; i < kOperations; ++i) {
      results[i].exit = programs[i].Wait();
      results[i].out = ReadBytes(root_ / ("op" + std::to_string(i) + ".out"));
      results[i].err = ReadBytes(root_ / ("op" + std::to_string(i) + ".err"));
      EXPECT_TRUE(results[i].exit == 0 || results[i].exit == 1)
          << operations[i][0] << " " << operations[i][1] << ": exit " << results[i].exit << "\n"
          << results[i].err;
    }
    const auto succeeded = [&](Operation operation) { return results[operation].exit == 0; };
    for (const Operation always :
         {kRenameStoreA, kDeleteType, kListStoreTypes, kListStores, kExport, kExportAgain}) {
      EXPECT_TRUE(succeeded(always))
          << operations[always][1] << " " << operations[always][2] << "\n"
          << results[always].err;
    }

    const IniDocument storeTypes(ReadBytes(StoreTypesFile()));
    const IniDocument stores(ReadBytes(StoresFile()));
    ExpectWholeSections(storeTypes, stores);

    // Two creates of one name: one of them, whole.
    EXPECT_NE(succeeded(kCreateSameCsv), succeeded(kCreateSameDat));
    EXPECT_EQ(ValueOf(stores, same, u"Type"), succeeded(kCreateSameCsv) ? "CSV" : "DAT");
    EXPECT_EQ(ValueOf(stores, same, u"Params"), succeeded(kCreateSameCsv) ? "pA" + r : "pB" + r);
    EXPECT_NE(succeeded(kCreateTypeCsv), succeeded(kCreateTypeDat));
    EXPECT_EQ(ValueOf(storeTypes, twin, u"PlugIn"),
              succeeded(kCreateTypeCsv) ? "zlpCsv.dll" : "zlpDat.dll");
    EXPECT_EQ(ValueOf(storeTypes, twin, u"alias"), succeeded(kCreateTypeCsv) ? "a" + r : "b" + r);

    // The parameter reached the store before its rename, or was refused after it.
    EXPECT_FALSE(stores.HasSection(Wide(a)));
    EXPECT_EQ(ValueOf(stores, b, u"Params"), succeeded(kSetParameter) ? "X" + r : "p" + r);

    // The deleted store type is gone with every store, whenever they were made.
    EXPECT_FALSE(storeTypes.HasSection(Wide(t)));
    EXPECT_FALSE(stores.HasSection(Wide(s)));

    // One rename of U; the store made of U before it names the new name, none is made after.
    EXPECT_NE(succeeded(kRenameTypeToV), succeeded(kRenameTypeToQ));
    const std::string renamed = succeeded(kRenameTypeToV) ? v : q,
                      other = succeeded(kRenameTypeToV) ? q : v;
    EXPECT_FALSE(storeTypes.HasSection(Wide(u)));
    EXPECT_FALSE(storeTypes.HasSection(Wide(other)));
    EXPECT_EQ(ValueOf(storeTypes, renamed, u"type"), renamed);
    EXPECT_EQ(stores.HasSection(Wide(w)), succeeded(kCreateStoreOfU));
    if (succeeded(kCreateStoreOfU)) {
      EXPECT_EQ(ValueOf(stores, w, u"Type"), renamed);
    }

    EXPECT_NE(succeeded(kRenameStoreToX), succeeded(kRenameStoreToY));
    EXPECT_FALSE(stores.HasSection(Wide(store)));
    EXPECT_EQ(stores.HasSection(Wide(storeX)), succeeded(kRenameStoreToX));
    EXPECT_EQ(stores.HasSection(Wide(storeY)), succeeded(kRenameStoreToY));

    // What the readers printed is a state of the configuration.
    for (const Operation list : {kListStoreTypes, kListStores}) {
      if (!succeeded(list)) continue;
      for (const Json& entry : Json::parse(results[list].out)) {
        ASSERT_TRUE(entry["name"].is_string()) << entry.dump();
        EXPECT_FALSE(entry["name"].get<std::string>().empty()) << entry.dump();
      }
    }
    for (const Operation show : {kShowT, kShowU}) {
      if (succeeded(show)) {
        EXPECT_TRUE(Json::parse(results[show].out)["name"].is_string()) << results[show].out;
      }
    }
    for (const Operation exported : {kExport, kExportAgain}) {
      if (!succeeded(exported)) continue;
      ExpectWholeExport(Json::parse(results[exported].out));
      exports.push_back(results[exported].out);
    }
    if (HasFatalFailure()) return;
  }

  // Every export printed meanwhile makes a configuration of its own.
  for (size_t i = 0; i < exports.size(); ++i) {
    const fs::path document = root_ / ("export" + std::to_string(i) + ".json");
    const fs::path fresh = root_ / ("fresh" + std::to_string(i));
    WriteBytes(document, exports[i]);
    fs::create_directories(fresh);
    const Result imported = Run({"--env", "import", document.string(), "--prune"}, fresh);
    EXPECT_EQ(imported.exit, 0) << "export " << i << ": " << imported.err;
  }
}

#ifndef _WIN32
// Killing a program is killing zolcfg itself only where the child becomes it (see Zolcfg).

// A store type with many stores, and where it lives.
struct KillCase {
  const char* name;
  const char* storeType;
  bool additional;  // in the additional store-types file (a script-based one), else in the
                    // store-types file
  bool deletion;    // deleting it is killed too (a store type of the additional file alone is never
                    // deleted)
};

void PrintTo(const KillCase& c, std::ostream* out) { *out << c.name; }

class ZolcfgKillTest : public ZolcfgStressTest, public ::testing::WithParamInterface<KillCase> {};

// The store type with 2,000 stores, renamed or deleted by a program killed at a random moment:
// every later command, and the files after it, show the old state or the new one in both files,
// never a store type renamed with stores naming the old name.
TEST_P(ZolcfgKillTest, AKilledRenameOrDeletionOfAStoreTypeLeavesTheOldStateOrTheNew) {
  constexpr int kStores = 2000, kKills = 20;
  const KillCase& c = GetParam();
  const std::u16string storeType = Wide(c.storeType);
  const fs::path additional = Folder() / "additional.ini";
  const fs::path storeTypesFile = c.additional ? additional : StoreTypesFile();
  // Every command names the additional file where the store type lives in it.
  const auto with = [&](std::vector<std::string> arguments) {
    if (c.additional) arguments.insert(arguments.begin(), {"--additional", additional.string()});
    return arguments;
  };
  if (c.additional) {
    ASSERT_EQ(Run(with({"list", "storetypes"})).exit,
              0);  // the additional file's default store types
    ASSERT_TRUE(IniDocument(ReadBytes(additional)).HasSection(storeType));
  } else {
    ASSERT_EQ(Run({"--env", "create", "storetype", c.storeType, "--plugin", "zlpCsv.dll"}).exit, 0);
  }
  std::u16string stores;
  for (int i = 0; i < kStores; ++i) {
    const std::u16string name = Wide("S" + std::to_string(i));
    stores += u"[" + name + u"]\r\nType=" + storeType + u"\r\nName=" + name + u"\r\nParams=p\r\n";
  }
  std::string storesBytes = "\xFF\xFE";
  for (const char16_t unit : stores) {
    storesBytes.push_back(static_cast<char>(unit & 0xFF));
    storesBytes.push_back(static_cast<char>(unit >> 8));
  }
  WriteBytes(StoresFile(), storesBytes);
  const std::string storeTypesBytes = ReadBytes(storeTypesFile);
  std::vector<std::string> files;  // the folder's files before the first change
  for (const auto& entry : fs::directory_iterator(Folder()))
    files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());

  // The state of the store type and its stores, in words: "old", "renamed", "deleted", or what
  // else `storeTypes` (the names of the store types) and `storesTypes` (each store's store type)
  // show.
  const auto stateOf = [&](const std::vector<std::u16string>& storeTypes,
                           const std::vector<std::u16string>& storesTypes) {
    const bool kept = std::count(storeTypes.begin(), storeTypes.end(), storeType) == 1;
    const bool renamed = std::count(storeTypes.begin(), storeTypes.end(), u"Renamed") == 1;
    const auto all = [&](const std::u16string& type) {
      return storesTypes.size() == static_cast<size_t>(kStores) &&
             std::all_of(storesTypes.begin(), storesTypes.end(),
                         [&](const std::u16string& t) { return t == type; });
    };
    if (kept && !renamed && all(storeType)) return std::string("old");
    if (!kept && renamed && all(u"Renamed")) return std::string("renamed");
    if (!kept && !renamed && storesTypes.empty()) return std::string("deleted");
    return "store types " + std::string(c.storeType) + " " + std::to_string(kept) + ", Renamed " +
           std::to_string(renamed) + ", " + std::to_string(storesTypes.size()) + " stores, " +
           std::to_string(std::count(storesTypes.begin(), storesTypes.end(), u"Renamed")) +
           " of Renamed";
  };
  const auto stateOfFiles = [&] {
    const IniDocument storeTypes(ReadBytes(storeTypesFile));
    const IniDocument stores(ReadBytes(StoresFile()));
    std::vector<std::u16string> storesTypes;
    for (const std::u16string& store : stores.SectionNames()) {
      storesTypes.push_back(stores.Value(store, u"Type").value_or(u""));
    }
    return stateOf(storeTypes.SectionNames(), storesTypes);
  };
  const auto stateOfExport = [&] {
    const Result exported = Run(with({"--json", "export"}));
    if (exported.exit != 0) return "export failed: " + exported.err;
    const Json document = Json::parse(exported.out);
    std::vector<std::u16string> storeTypes, storesTypes;
    for (const Json& entry : document["storetypes"]) storeTypes.push_back(Wide(entry["name"]));
    for (const Json& store : document["stores"]) {
      const Json& type = store["storetype"];  // one name
      storesTypes.push_back(type.is_string() ? Wide(type) : u"?" + Wide(type.dump()));
    }
    return stateOf(storeTypes, storesTypes);
  };
  const auto restore = [&] {
    WriteBytes(storeTypesFile, storeTypesBytes);
    WriteBytes(StoresFile(), storesBytes);
  };
  const std::vector<std::string> rename = with({"rename", "storetype", c.storeType, "Renamed"});
  const std::vector<std::string> deletion = with({"--env", "delete", "storetype", c.storeType});

  // The delays run from the start to the end of a whole change, measured first.
  const auto timeOf = [&](const std::vector<std::string>& arguments, const char* state) {
    restore();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Start(arguments, root_ / "whole").Wait(), 0) << ReadBytes(root_ / "whole.err");
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(stateOfFiles(), state);
    return std::chrono::duration_cast<std::chrono::microseconds>(took);
  };
  const std::chrono::microseconds renameTime = timeOf(rename, "renamed");
  const std::chrono::microseconds deletionTime =
      c.deletion ? timeOf(deletion, "deleted") : renameTime;
  // Whether a killed change left its record of both files' new content for the next command.
  const auto hasJournal = [&] {
    for (const auto& entry : fs::directory_iterator(Folder())) {
      if (entry.path().filename().string().ends_with(".journal")) return true;
    }
    return false;
  };
  std::mt19937 random(std::random_device{}());
  int midway = 0;  // kills that left the change for the next command to complete
  for (int kill = 0; kill < kKills; ++kill) {
    const bool renaming = !c.deletion || kill % 2 == 0;
    // Half the kills come at a random moment of the whole change, half just after the first of
    // the two files was replaced: the moment that finds a change half done.
    const bool atReplacement = (c.deletion ? kill / 2 : kill) % 2 == 1;
    const std::chrono::microseconds whole = renaming ? renameTime : deletionTime;
    const std::string done = renaming ? "renamed" : "deleted";
    SCOPED_TRACE("kill " + std::to_string(kill));
    restore();
    ChildProcess program = Start(renaming ? rename : deletion, root_ / "killed");
    if (atReplacement) {
      // Every change replaces both files, and each replacement changes the file's size.
      const auto replaced = [&] {
        std::error_code error;
        return fs::file_size(storeTypesFile, error) != storeTypesBytes.size() ||
               fs::file_size(StoresFile(), error) != storesBytes.size();
      };
      const auto deadline = std::chrono::steady_clock::now() + 4 * whole;
      while (!replaced() && std::chrono::steady_clock::now() < deadline) {
      }
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 500));
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(random() % (whole.count() + 1)));
    }
    program.Kill();
    program.Wait();
    const std::string left = stateOfFiles();
    if (hasJournal()) ++midway;
    const std::string seen = stateOfExport();
    EXPECT_TRUE(seen == "old" || seen == done) << seen << " (the files were left: " << left << ")";
    EXPECT_EQ(stateOfFiles(), seen);
    EXPECT_FALSE(hasJournal());
    if (HasFailure()) return;
  }
  std::printf("%d of %d kills left the files for the next command to complete\n", midway, kKills);
  std::fflush(stdout);  // before the next program is started, which would print it again

  // The next change of both files removes what the killed programs left beside them.
  restore();
  ASSERT_EQ(Run(rename).exit, 0);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(Folder()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, files);
}

INSTANTIATE_TEST_SUITE_P(StoreTypes, ZolcfgKillTest,
                         ::testing::Values(KillCase{"InTheStoreTypesFile", "Kept", false, true},
                                           KillCase{"InTheAdditionalFile", "TabularText", true,
                                                    false}),
                         [](const auto& info) { return std::string(info.param.name); });
#endif

}  // namespace
