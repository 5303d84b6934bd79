// zolcfg end to end: the built program run on scratch configuration folders, as a person or a
// script runs it. Each test checks what it prints, its exit code and what it leaves on the disk.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>      // open
#include <sys/file.h>   // flock
#include <sys/mount.h>  // mount, umount
#include <sys/stat.h>   // mkfifo
#include <unistd.h>     // geteuid, close
#endif

#include "file_bytes.h"
#include "program_run.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// ZOLCFG_PATH, like the other ZOLCFG_ macros used below, must be defined when this file is
// compiled. The tests therefore run exactly the program they were built for, not one found through
// PATH.
const fs::path kProgram = ZOLCFG_PATH;
// Must hold the driver library, ombra.dll and the zlp*.dll plug-ins side by side: the test on
// damaged modules copies them from here.
const fs::path kBuildFolder = ZOLCFG_BUILD_FOLDER;
// The driver's file name, and the build folder as the program finds itself in it: on Windows in
// the system's form, with a drive and backslashes.
#ifdef _WIN32
const char* const kDriverFileName = "zolConfiguration.dll";
// canonical() throws when the folder does not exist, and here that happens while the constants are
// initialized, before the first test starts.
const fs::path kProgramFolder = fs::canonical(kBuildFolder);
#else
const char* const kDriverFileName = "libzolConfiguration.so";
// Taken as it is spelled, with no links resolved. The "filepath" check compares text, so the macro
// must spell the folder the way the program reports it.
const fs::path kProgramFolder = kBuildFolder;
#endif

using zol::test::ReadBytes;
using zol::test::WriteBytes;

// One finished run of the program. The exit code starts at -1, which no test expects, so a result
// that was never filled in cannot pass for a success.
struct Result {
  int exit = -1;
  std::string out;
  std::string err;
  // Parses the output anew at each call and throws if it is not JSON, which googletest reports as
  // a failure of the test. Json is the ordered kind, so two objects are equal only if their
  // members also come in the same order: the expected documents below have to keep the program's
  // order.
  Json json() const { return Json::parse(out); }
};

// A fresh scratch folder with a configuration folder "cfg" in it, removed afterwards.
class ZolcfgTest : public ::testing::Test {
 protected:
  // The random number keeps test programs that run at the same time out of each other's folders.
  // Only "cfg" is created here; the state folder is left missing, so that a test can tell from its
  // absence that no backup was written.
  void SetUp() override {
    std::random_device random;
    root_ = fs::temp_directory_path() / ("zolcfg-test-" + std::to_string(random()));
    fs::create_directories(root_ / "cfg");
  }
  // The owner's rights on root_ are added back first, because deleting entries needs write
  // permission on the folder that holds them. Errors go into a variable nobody reads: a cleanup
  // that fails does not turn a passed test into a failed one.
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root_, ignored);
  }

  fs::path Folder() const { return root_ / "cfg"; }
  fs::path StateFolder() const { return root_ / "state"; }
  // These two files are what most tests compare byte by byte before and after a command: store
  // types with their file filters in one, the stores in the other. The names must match those the
  // program uses inside a --dir folder.
  fs::path StoreTypesFile() const { return Folder() / "sources.ini"; }
  fs::path StoresFile() const { return Folder() / "kvrods.ini"; }

  // Runs zolcfg with the arguments; `environment` entries NAME=VALUE are added to (or, for
  // NAME=, removed from) the test's own environment. `prefix` runs the program through another.
  Result RunWith(const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment,
                 const std::vector<std::string>& prefix = {}) {
    // The same two files serve every run of a test, so their content is read into the result
    // before this method returns.
    const fs::path out = root_ / "stdout", err = root_ / "stderr";
    // The prefix comes before the program, so its words are the command that is started and zolcfg
    // becomes its argument: "setpriv --reuid=65534 ... zolcfg --dir ...".
    std::vector<std::string> argv = prefix;
    argv.push_back(kProgram.string());
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // An import keeps its backups in the user's state folder: the scratch folder's, unless the
    // test names another.
    std::vector<std::string> variables = {"XDG_STATE_HOME=" + StateFolder().string(),
                                          "LOCALAPPDATA=" + StateFolder().string()};
    // The test's entries go after the defaults, so for a name that occurs twice, such as
    // XDG_STATE_HOME, the test's own value is the later one.
    variables.insert(variables.end(), environment.begin(), environment.end());
    Result result;
    result.exit = zol::test::RunProgram(argv, variables, out, err);
    result.out = ReadBytes(out);
    result.err = ReadBytes(err);
    return result;
  }

  // zolcfg --dir cfg ARGUMENTS...
  Result Run(std::vector<std::string> arguments) {
    // --dir belongs to the program, not to a command, so it goes in front of the command's name.
    // No variables are passed on, which leaves only the state folder set by RunWith.
    arguments.insert(arguments.begin(), {"--dir", Folder().string()});
    return RunWith(arguments, {});
  }

  // Runs a command that must succeed and answers its JSON output.
  Json JsonOf(std::vector<std::string> arguments) {
    // Run puts --dir in front of this in turn: {"list", "stores"} becomes "--dir CFG --json list
    // stores".
    arguments.insert(arguments.begin(), "--json");
    const Result result = Run(arguments);
    // This has to be EXPECT: the ASSERT macros return without a value and do not compile in a
    // function that answers one. After a failure the caller gets null and goes on, but the test is
    // already marked as failed, even where null is what the caller expects.
    EXPECT_EQ(result.exit, 0) << result.err;
    return result.exit == 0 ? result.json() : Json();
  }

  fs::path root_;
};

// Keeps the order of the list, so comparing the result with a vector checks the order of the names
// as well. Each entry must be an object with a text "name".
std::vector<std::string> NamesOf(const Json& list) {
  std::vector<std::string> names;
  for (const Json& entry : list) names.push_back(entry["name"].get<std::string>());
  return names;
}

TEST_F(ZolcfgTest, AFreshFolderShowsTheDefaultStoreTypesWithTheirPlugIns) {
  // This first command finds an empty folder and sets it up; the checks on the two files below
  // depend on it having run.
  const Json listed = JsonOf({"list", "storetypes"});
  EXPECT_EQ(NamesOf(listed),
            (std::vector<std::string>{"ATFX", "CSV", "DAT", "FILES", "TabularText"}));
  EXPECT_TRUE(fs::exists(StoreTypesFile()));
  // The two bytes are the byte order mark of UTF-16 in little-endian order. A stores file without
  // stores consists of nothing else.
  EXPECT_EQ(ReadBytes(StoresFile()), "\xFF\xFE");

  // Versions, icons and default configurations come from the sample plug-in modules.
  const Json csv = JsonOf({"show", "storetype", "CSV"});
  EXPECT_EQ(csv["name"], "CSV");
  EXPECT_EQ(csv["version"], ZOLCFG_PROJECT_VERSION);
  EXPECT_EQ(csv["type"], "C++");
  // The path is the full one in the program's folder, while the default configuration below holds
  // only the bare file name.
  EXPECT_EQ(csv["filepath"], (kProgramFolder / "zlpCsv.dll").string());
  EXPECT_EQ(csv["defaultconfiguration"], "\"zlpCsv.dll\" stpfile 201");
  // The size is taken from the icon's source file, so this check follows when that icon is
  // exchanged. The table test further down has the number written out and does not.
  EXPECT_EQ(csv["icon"]["size"],
            fs::file_size(fs::path(ZOLCFG_SOURCE_DIR) / "resources/plugins/plugin.ico"));
  EXPECT_EQ(csv["refcount"], 0);
  // A relation to one instance is that one, a relation to many a list.
  EXPECT_EQ(csv["manager"], "Data store manager");
  // Flags such as "userdefined" are the texts "0" and "1" in JSON, not booleans or numbers;
  // refcount above is a real number.
  EXPECT_EQ(csv["filefilters"], Json::parse(R"([
      {"description": "Comma separated values", "extension": "csv", "userdefined": "0"},
      {"description": "Text tables", "extension": "txt", "userdefined": "0"},
      {"description": "Text tables", "extension": "tab", "userdefined": "0"}])"));
  EXPECT_EQ(csv["defaultfilefilter"], csv["filefilters"][0]);
  // A relation to many without any member is an empty list, not null.
  EXPECT_EQ(csv["storedefinitions"], Json::array());

  // The script-based store type: its version and type come from its parameterization.
  const Json script = JsonOf({"show", "storetype", "TabularText"});
  EXPECT_EQ(script["type"], "VBS");
  EXPECT_EQ(script["scriptfile"], "TabularText.vbs");
  // A store type without an icon still has an "icon" object, with size 0. Null stands for an icon
  // that could not be extracted, as a later test shows.
  EXPECT_EQ(script["icon"]["size"], 0);

  const Json manager = JsonOf({"show", "manager"});
  EXPECT_EQ(manager["version"], "1.0.1");
  EXPECT_EQ(manager["storetypes"], Json::array({"ATFX", "CSV", "DAT", "FILES", "TabularText"}));
}

TEST_F(ZolcfgTest, TablesForPeople) {
  Result listed = Run({"list", "storetypes"});
  ASSERT_EQ(listed.exit, 0) << listed.err;
  // Cutting at the first line break leaves the heading line alone. Columns are as wide as their
  // widest cell plus two blanks: "TabularText" has 11 characters, so VERSION starts 13 characters
  // in, after "NAME" and 9 blanks.
  EXPECT_EQ(listed.out.substr(0, listed.out.find('\n')),
            "NAME         VERSION              TYPE  DESCRIPTION");
  // The leading line break ties the match to the start of a row. "CSV" is followed by 10 blanks,
  // which makes up the same 13 characters as in the heading.
  EXPECT_NE(listed.out.find("\nCSV          " ZOLCFG_PROJECT_VERSION), std::string::npos)
      << listed.out;

  const Result shown = Run({"show", "storetype", "csv"});
  ASSERT_EQ(shown.exit, 0) << shown.err;
  EXPECT_NE(shown.out.find(
                "\nfilefilters           Comma separated values (*.csv), Text tables (*.txt), Text "
                "tables (*.tab)\n"),
            std::string::npos)
      << shown.out;
  // 4286 is the size of resources/plugins/plugin.ico written out, so a new icon file needs a new
  // number here.
  EXPECT_NE(shown.out.find("\nicon                  4286 bytes\n"), std::string::npos) << shown.out;

  const Result filters = Run({"list", "filters", "csv"});
  // The whole output is compared, so this pins the widths too: "Comma separated values" has 22
  // characters, hence 24 for that column. The table turns the flag "0" of the JSON form into "no".
  EXPECT_EQ(filters.out,
            "STORETYPE  EXTENSION  DESCRIPTION             USERDEFINED\n"
            "CSV        csv        Comma separated values  no\n"
            "CSV        txt        Text tables             no\n"
            "CSV        tab        Text tables             no\n");
}

// Each Run is a process of its own, so a value can get from one command to the next only through
// the files. This covers a text, a flag, a number and a relation.
TEST_F(ZolcfgTest, AChangeByOneProcessIsSeenByTheNext) {
  ASSERT_EQ(Run({"set", "storetype", "csv", "description", "Tables of numbers"}).exit, 0);
  EXPECT_EQ(Run({"get", "storetype", "CSV", "description"}).out, "Tables of numbers\n");
  ASSERT_EQ(Run({"set", "storetype", "CSV", "caching", "0"}).exit, 0);
  EXPECT_EQ(Run({"get", "storetype", "CSV", "caching"}).out, "0\n");
  ASSERT_EQ(Run({"set", "storetype", "CSV", "refcount", "7"}).exit, 0);
  // The command line gave the text "7", JSON gives back the number 7; a text "7" would not compare
  // equal.
  EXPECT_EQ(JsonOf({"get", "storetype", "CSV", "refcount"}), 7);

  // A default file filter is named by its extension; an empty value clears it.
  ASSERT_EQ(Run({"set", "storetype", "CSV", "defaultfilefilter", "tab"}).exit, 0);
  // Setting takes the extension alone, the answer shows description and extension together.
  EXPECT_EQ(Run({"get", "storetype", "CSV", "defaultfilefilter"}).out, "Text tables (*.tab)\n");
  ASSERT_EQ(Run({"set", "storetype", "CSV", "defaultfilefilter", ""}).exit, 0);
  // Json() is null, the JSON form of a relation to one that points at nothing. The plain form
  // prints nothing for it, not even a line break.
  EXPECT_EQ(JsonOf({"get", "storetype", "CSV", "defaultfilefilter"}), Json());
  EXPECT_EQ(Run({"get", "storetype", "CSV", "defaultfilefilter"}).out, "");
}

// The letter case changes from command to command on purpose: the store is made as "Measurements",
// shown as "MEASUREMENTS" and renamed as "measurements", and each must reach the same store.
TEST_F(ZolcfgTest, StoresAreCreatedRenamedAndDeletedByNameInAnyLetterCase) {
  ASSERT_EQ(Run({"create", "store", "Measurements", "--type", "csv", "--parameter",
                 "<file>/data/a.csv</file>"})
                .exit,
            0);
  Json stores = JsonOf({"list", "stores"});
  ASSERT_EQ(stores.size(), 1u);
  // The type was given as "csv" but is answered as "CSV": the store refers to the store type by
  // its configured name, not by what was typed.
  EXPECT_EQ(
      stores[0],
      Json::parse(
          R"({"name": "Measurements", "storetype": "CSV", "parameter": "<file>/data/a.csv</file>"})"));
  // show adds "protected", which list leaves out. Its place at the end matters, since ordered
  // objects compare member by member.
  EXPECT_EQ(
      JsonOf({"show", "store", "MEASUREMENTS"}),
      Json::parse(
          R"({"name": "Measurements", "storetype": "CSV", "parameter": "<file>/data/a.csv</file>",
                            "protected": "0"})"));
  // The same relation read from the other side: creating the store has put it into the store
  // type's list, with nothing set on the store type itself.
  EXPECT_EQ(JsonOf({"get", "storetype", "CSV", "storedefinitions"}), Json::array({"Measurements"}));

  ASSERT_EQ(Run({"rename", "store", "measurements", "Trials"}).exit, 0);
  // Exactly one name remains, so the rename has moved the store and not left a copy under the old
  // name.
  EXPECT_EQ(NamesOf(JsonOf({"list", "stores"})), std::vector<std::string>{"Trials"});
  ASSERT_EQ(Run({"set", "store", "trials", "parameter", "<file>/data/b.csv</file>"}).exit, 0);
  EXPECT_EQ(Run({"get", "store", "Trials", "parameter"}).out, "<file>/data/b.csv</file>\n");
  ASSERT_EQ(Run({"delete", "store", "TRIALS"}).exit, 0);
  EXPECT_EQ(JsonOf({"list", "stores"}), Json::array());
}

TEST_F(ZolcfgTest, StoreTypesAndFileFiltersWithTheEnvironmentFlag) {
  // Attributes given as NAME=VALUE are set in the same step that creates the store type. The text
  // in "refcount=2" comes back as the number 2 below.
  Result created = Run({"--env", "create", "storetype", "Sensor", "--plugin", "zlpCsv.dll",
                        "description=Sensor logs", "refcount=2"});
  ASSERT_EQ(created.exit, 0) << created.err;
  Json sensor = JsonOf({"show", "storetype", "sensor"});
  EXPECT_EQ(sensor["description"], "Sensor logs");
  EXPECT_EQ(sensor["refcount"], 2);
  EXPECT_EQ(sensor["filefilters"], Json::array());

  ASSERT_EQ(Run({"--env", "create", "filter", "Sensor", "log", "Sensor logs"}).exit, 0);
  ASSERT_EQ(Run({"--env", "create", "filter", "Sensor", "txt", "Exported text", "--user"}).exit, 0);
  // The --user flag is what makes "userdefined" "1" for the second filter. Listing filters also
  // adds the store type to each entry, spelled as configured although the command says SENSOR.
  EXPECT_EQ(JsonOf({"list", "filters", "SENSOR"}), Json::parse(R"([
      {"storetype": "Sensor", "description": "Sensor logs", "extension": "log", "userdefined": "0"},
      {"storetype": "Sensor", "description": "Exported text", "extension": "txt", "userdefined": "1"}])"));

  // Deleting a filter needs no flag; renaming a store type takes its stores along.
  ASSERT_EQ(Run({"delete", "filter", "Sensor", "txt"}).exit, 0);
  EXPECT_EQ(JsonOf({"list", "filters", "Sensor"}).size(), 1u);
  ASSERT_EQ(Run({"create", "store", "Probe", "--type", "Sensor"}).exit, 0);
  ASSERT_EQ(Run({"rename", "storetype", "sensor", "Gauge"}).exit, 0);
  EXPECT_EQ(JsonOf({"get", "store", "Probe", "storetype"}), "Gauge");
  // The filters follow the new name as well: the "log" filter is found under Gauge and names Gauge
  // as its store type.
  EXPECT_EQ(JsonOf({"get", "filter", "Gauge", "log", "storetype"}), "Gauge");

  // Deleting a store type deletes its stores.
  ASSERT_EQ(Run({"--env", "delete", "storetype", "Gauge"}).exit, 0);
  // The store Probe was the only one, and it has gone with its store type.
  EXPECT_EQ(JsonOf({"list", "stores"}), Json::array());
  // Six store types less Gauge leaves the five of a fresh folder, so the deletion touched no
  // other.
  EXPECT_EQ(NamesOf(JsonOf({"list", "storetypes"})).size(), 5u);
}

// Pins the wording of the refusals: the action, the driver's status with its number, the cause
// after a colon and the way out after a semicolon. Scripts and people see these lines, so a change
// of wording in the program needs a change here.
TEST_F(ZolcfgTest, RefusalsSayWhatStatusTheCauseAndTheWayOut) {
  // Several cases need a store to exist: those that rename it, set its name or store type, and the
  // one that creates a second store of the same name.
  ASSERT_EQ(Run({"create", "store", "Kept", "--type", "CSV"}).exit, 0);
  // All cases run one after the other on the same folder. That works only because each of them is
  // refused and leaves the folder as it was; a case that succeeds would change the ground for
  // those after it.
  const struct {
    std::vector<std::string> arguments;
    // 1 stands for a request that was understood but refused or not found, 2 for a command line
    // that is wrong in itself, such as a missing argument or "many" for a number.
    int exit;
    std::string message;  // the whole line on standard error
  } cases[] = {
      {{"create", "storetype", "New", "--plugin", "x.dll"},
       1,
       "zolcfg: creating store type \"New\" was refused: ErrNotAllowed (69); creating store types "
       "needs --env\n"},
      {{"delete", "storetype", "CSV"},
       1,
       "zolcfg: deleting store type \"CSV\" was refused: ErrNotAllowed (69); deleting store types "
       "needs --env\n"},
      {{"create", "filter", "CSV", "dat", "Data"},
       1,
       "zolcfg: creating file filter \"dat\" was refused: ErrNotAllowed (69); creating file "
       "filters needs --env\n"},
      {{"set", "storetype", "CSV", "colour", "red"},
       1,
       "zolcfg: setting colour of store type \"CSV\" was refused: ErrUnknownAttribute (35); zolcfg "
       "show storetype "
       "CSV lists the attributes\n"},
      {{"set", "storetype", "CSV", "icon", "x"},
       1,
       "zolcfg: setting icon of store type \"CSV\" was refused: ErrInvalidState (65): the icon is "
       "read-only: it comes from the plug-in module\n"},
      // A name refused by set and by rename is explained the same way.
      {{"set", "storetype", "CSV", "name", "DAT"},
       1,
       "zolcfg: setting name of store type \"CSV\" was refused: ErrInvalidState (65): another "
       "store "
       "type has that name\n"},
      {{"rename", "storetype", "CSV", "DAT"},
       1,
       "zolcfg: renaming store type \"CSV\" to \"DAT\" was refused: ErrInvalidState (65): another "
       "store type has that name\n"},
      {{"set", "storetype", "CSV", "name", " CSV2"},
       1,
       "zolcfg: setting name of store type \"CSV\" was refused: ErrInvalidState (65): the name "
       "begins or ends with a blank, which the file drops\n"},
      {{"rename", "store", "Kept", "  "},
       1,
       "zolcfg: renaming store \"Kept\" to \"  \" was refused: ErrNotAllowed (69): the name is "
       "blank or begins or ends with a blank\n"},
      {{"set", "store", "Kept", "name", " x"},
       1,
       "zolcfg: setting name of store \"Kept\" was refused: ErrNotAllowed (69): the name is blank "
       "or begins or ends with a blank\n"},
      {{"set", "store", "Kept", "storetype", "DAT"},
       1,
       "zolcfg: setting storetype of store \"Kept\" was refused: ErrNotAllowed (69); a store keeps "
       "its store type: "
       "delete it and create it again with --type\n"},
      {{"set", "manager", "name", "x"},
       1,
       "zolcfg: setting name of data store manager was refused: ErrNotAllowed (69); the data store "
       "manager cannot be changed\n"},
      {{"create", "store", "Kept", "--type", "CSV"},
       1,
       "zolcfg: creating store \"Kept\" was refused: ErrNotAllowed (69): another store has that "
       "name\n"},
      {{"show", "storetype", "Nope"},
       1,
       "zolcfg: no store type named \"Nope\"; zolcfg list storetypes shows them\n"},
      {{"get", "store", "Nope", "name"},
       1,
       "zolcfg: no store named \"Nope\"; zolcfg list stores shows them\n"},
      {{"get", "filter", "CSV", "xyz", "description"},
       1,
       "zolcfg: store type \"CSV\" has no file filter \"xyz\"; zolcfg list filters CSV shows "
       "them\n"},
      {{"icon", "TabularText", "x.ico"},
       1,
       "zolcfg: store type \"TabularText\" has no icon; zolcfg get storetype TabularText iconfile "
       "shows where it is "
       "looked for\n"},
      {{"call", "NoSuchMethod"}, 1, "zolcfg: the driver has no method \"NoSuchMethod\"\n"},
      {{"set", "storetype", "CSV", "refcount", "many"},
       2,
       "zolcfg: refcount takes a whole number from -2147483648 to 2147483647, not \"many\"\n"},
      {{"get", "storetype", "CSV"},
       2,
       "zolcfg: ATTRIBUTE is required; zolcfg --help shows the usage\n"},
      {{"create", "store", "X"}, 2, "zolcfg: --type is required; zolcfg --help shows the usage\n"},
      {{"--host-version", "1.x", "list", "stores"},
       2,
       "zolcfg: --host-version takes MAJOR.MINOR.UPDATE in decimal, not \"1.x\"\n"},
      {{"create", "--type", "CSV", "store", "X"},
       2,
       "zolcfg: The following arguments were not expected: --type CSV; zolcfg --help shows the "
       "usage\n"},
      {{"--json", "get"},
       2,
       "zolcfg: zolcfg get takes one of storetype, store, filter, manager; zolcfg --help shows the "
       "usage\n"},
      {{"rename", "manager", "a", "b"},
       2,
       "zolcfg: \"manager\" is none of storetype, store; zolcfg --help shows the usage\n"},
      {{"get", "shop", "x", "y"},
       2,
       "zolcfg: \"shop\" is none of storetype, store, filter, manager; zolcfg --help shows the "
       "usage\n"},
  };
  for (const auto& c : cases) {
    const Result result = Run(c.arguments);
    // The failure text uses the first two arguments, so a case needs at least two.
    EXPECT_EQ(result.exit, c.exit) << c.arguments[0] << " " << c.arguments[1] << "\n" << result.err;
    EXPECT_EQ(result.err, c.message);
    // Nothing goes to standard output on a refusal, so a script that reads it does not take an
    // error for data.
    EXPECT_EQ(result.out, "");
  }
  // Errors of the command line itself are one line too, with exit code 2.
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"frobnicate"}, {"list", "nothing"}, {"show", "filter", "x"}, {}}) {
    // The last of these lists is empty: calling the program with no command at all is an error of
    // the command line too.
    const Result result = Run(arguments);
    EXPECT_EQ(result.exit, 2);
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    // With start position 0, rfind can match only at the very beginning, so this checks for a
    // prefix without searching the rest.
    EXPECT_EQ(result.err.rfind("zolcfg: ", 0), 0u) << result.err;
  }
}

#ifndef _WIN32
TEST_F(ZolcfgTest, OutputThatCannotBeWrittenIsAFailureThatSaysWhy) {
  // Sets up the configuration files beforehand, so that in the runs below the output is what
  // fails, not the creation of a fresh folder.
  ASSERT_EQ(Run({"list", "storetypes"}).exit, 0);
  // Short answers fail when the buffer is written out at the end, an export while it is written.
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"list", "storetypes"},
                                             {"--json", "export"},
                                             {"icon", "CSV", "-"},
                                             {"--help"},
                                             {"--version"}}) {
    // The command line is put together by hand because RunWith sends the output to a file in the
    // scratch folder, and here it has to go elsewhere.
    std::vector<std::string> argv = {kProgram.string(), "--dir", Folder().string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // Every write to /dev/full fails with ENOSPC, as on a full disk. The program must notice this
    // even for --help and turn it into exit code 1, or a cut-off export would look like a good
    // one.
    const int exit = zol::test::RunProgram(argv, {}, "/dev/full", root_ / "stderr");
    EXPECT_EQ(exit, 1) << arguments.back();
    // The cause is built with strerror so that the test does not depend on the C library's wording
    // for ENOSPC.
    EXPECT_EQ(ReadBytes(root_ / "stderr"),
              std::string("zolcfg: cannot write the output: ") + std::strerror(ENOSPC) + "\n");
  }
}
#endif

TEST_F(ZolcfgTest, ReadOnlyConfigurationFilesRefuseChangesAndAreNamed) {
  ASSERT_EQ(Run({"create", "store", "Kept", "--type", "CSV"}).exit, 0);
  // Both files are read before they are made read-only; the comparison at the end needs the bytes
  // as they were after creating "Kept".
  const std::string storeTypes = ReadBytes(StoreTypesFile());
  const std::string stores = ReadBytes(Folder() / "kvrods.ini");
  // No write permission bit at all: refused for root too.
  for (const fs::path& file : {StoreTypesFile(), Folder() / "kvrods.ini"})
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string storeTypesReadOnly =
      "the file is read-only (" + StoreTypesFile().string() + ")";
  const std::string storesReadOnly =
      "the file is read-only (" + (Folder() / "kvrods.ini").string() + ")";
  // Each message must name the file that stands in the way. Deleting store type CSV names
  // kvrods.ini rather than sources.ini: CSV has the store "Kept", and its stores are deleted with
  // it.
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"set", "storetype", "CSV", "alias", "Tables"},
       "setting alias of store type \"CSV\" was refused: ErrInvalidState (65): " +
           storeTypesReadOnly},
      // The name is free: the file is what refuses the new store type.
      {{"--env", "create", "storetype", "New", "--plugin", "x.dll"},
       "creating store type \"New\" was refused: ErrNotAllowed (69): " + storeTypesReadOnly},
      {{"--env", "delete", "storetype", "CSV"},
       "deleting store type \"CSV\" was refused: ErrNotAllowed (69): " + storesReadOnly},
      {{"delete", "store", "Kept"},
       "deleting store \"Kept\" was refused: ErrNotAllowed (69): " + storesReadOnly},
      {{"create", "store", "Other", "--type", "CSV"},
       "creating store \"Other\" was refused: ErrNotAllowed (69): " + storesReadOnly},
  };
  for (const auto& c : cases) {
    const Result result = Run(c.arguments);
    EXPECT_EQ(result.exit, 1) << result.err;
    EXPECT_EQ(result.err, "zolcfg: " + c.message + "\n");
  }
  // Comparing inside EXPECT_TRUE rather than with EXPECT_EQ keeps whole configuration files out of
  // the failure message.
  EXPECT_TRUE(ReadBytes(StoreTypesFile()) == storeTypes);
  EXPECT_TRUE(ReadBytes(Folder() / "kvrods.ini") == stores);
  // Reading still works while both files are read-only, and the refused alias has not come
  // through.
  EXPECT_EQ(JsonOf({"get", "storetype", "CSV", "alias"}), "Comma separated values");
}

TEST_F(ZolcfgTest, NamesAndValuesWithLineBreaksAreRefusedAndNothingIsWritten) {
  ASSERT_EQ(Run({"create", "store", "Kept", "--type", "CSV"}).exit, 0);
  const std::string storeTypes = ReadBytes(StoreTypesFile()), stores = ReadBytes(StoresFile());
  // The files are line-based, so a line break in a value would end it there. The description below
  // would read back as "one", followed by a new section [Injected] with a plug-in of its own.
  const struct {
    std::vector<std::string> arguments;
    std::string wayOut;
  } cases[] = {
      {{"create", "store", "Two\nLines", "--type", "CSV"}, "names cannot hold line breaks"},
      {{"--env", "create", "storetype", "Two\nLines", "--plugin", "x.dll"},
       "names cannot hold line breaks"},
      {{"rename", "store", "Kept", "Two\r\nLines"}, "names cannot hold line breaks"},
      {{"rename", "storetype", "CSV", "Two\nLines"}, "names cannot hold line breaks"},
      {{"set", "storetype", "CSV", "description", "one\n[Injected]\nPlugIn=evil.dll"},
       "values cannot hold line breaks"},
      {{"set", "store", "Kept", "parameter", "a\nb"}, "values cannot hold line breaks"},
  };
  for (const auto& c : cases) {
    const Result result = Run(c.arguments);
    EXPECT_EQ(result.exit, 1) << result.err;
    EXPECT_NE(result.err.find(c.wayOut), std::string::npos) << result.err;
    // One line break in the whole message: the name or value is not repeated with its own break,
    // so the refusal stays one line even for "Two\nLines".
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  }
  EXPECT_TRUE(ReadBytes(StoreTypesFile()) == storeTypes);
  EXPECT_TRUE(ReadBytes(StoresFile()) == stores);
}

TEST_F(ZolcfgTest, IconAndMethodCall) {
  const fs::path icon = root_ / "csv.ico";
  ASSERT_EQ(Run({"icon", "csv", icon.string()}).exit, 0);
  // The icon is written out byte for byte, not converted.
  EXPECT_EQ(ReadBytes(icon),
            ReadBytes(fs::path(ZOLCFG_SOURCE_DIR) / "resources/plugins/plugin.ico"));

  // Checks the whole answer of a driver method, with the line break the program adds at its end.
  const Result called = Run({"call", "NiceDescriptionGet"});
  ASSERT_EQ(called.exit, 0) << called.err;
  EXPECT_EQ(called.out,
            "<method><NiceDescriptionGetresponse><nicename>Nice "
            "description</nicename><nicenamelong>Enter a long "
            "nice desription here</nicenamelong></NiceDescriptionGetresponse></method>\n");
  // The method is found in any letter case, and the JSON form answers the name as it was typed.
  EXPECT_EQ(JsonOf({"call", "nicedescriptionget"})["method"], "nicedescriptionget");
}

#ifndef _WIN32
// The icons of the sample plug-ins are copied out of their modules through the temporary folder.
// One that does not let them through (here one whose name the driver cannot carry as text; a full
// or read-only one fails alike) makes the icon a failure that says so, not an icon of no bytes.
TEST_F(ZolcfgTest, AnIconThatCannotBeExtractedSaysSoAndWhy) {
  // The byte FF does not occur in UTF-8, so this folder can be created on the disk while its name
  // is no valid text.
  const fs::path temporary = root_ / "tmp\xFF";
  fs::create_directories(temporary);
  const std::vector<std::string> environment = {"TMPDIR=" + temporary.string()};
  // The same as Run, but with TMPDIR pointing at the folder with the unusable name.
  auto runWith = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--dir", Folder().string()});
    return RunWith(arguments, environment);
  };
  const Result icon = runWith({"icon", "CSV", (root_ / "csv.ico").string()});
  EXPECT_EQ(icon.exit, 1);
  EXPECT_EQ(
      icon.err,
      "zolcfg: the icon of store type \"CSV\" could not be extracted: ErrInvalidState (65); it "
      "is copied out of the plug-in module through the temporary folder ($TMPDIR, else /tmp), "
      "which must be writable and have room\n");
  // The target file must not exist at all; an empty one could be taken for the icon.
  EXPECT_FALSE(fs::exists(root_ / "csv.ico"));

  // show still succeeds, since only one of the attributes is missing; the icon's own line says
  // what went wrong.
  const Result shown = runWith({"show", "storetype", "CSV"});
  ASSERT_EQ(shown.exit, 0) << shown.err;
  EXPECT_NE(
      shown.out.find("\nicon                  (could not be extracted: ErrInvalidState (65); "),
      std::string::npos)
      << shown.out;
  const Result json = runWith({"--json", "show", "storetype", "CSV"});
  ASSERT_EQ(json.exit, 0) << json.err;
  // Null here, against {"size": 0} for a store type that has no icon: this is how a script tells
  // "could not be read" from "there is none".
  EXPECT_EQ(json.json()["icon"], Json());

  // A store type without an icon still has none, and no copy is left in the temporary folder
  // (the user's own folder for copies below it stays).
  EXPECT_EQ(runWith({"--json", "show", "storetype", "TabularText"}).json()["icon"]["size"], 0);
  EXPECT_NE(runWith({"icon", "TabularText", "x.ico"}).err.find("has no icon"), std::string::npos);
  // Walks through all levels below the temporary folder. Folders may remain, but any file would be
  // a copy left behind.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(temporary))
    EXPECT_TRUE(entry.is_directory()) << entry.path();
}
#endif

TEST_F(ZolcfgTest, ExportedConfigurationImportedIntoAFreshFolderExportsTheSame) {
  // This configuration holds something of each kind that an export has to carry: a new store type,
  // built-in and user-defined filters, a chosen and a cleared default filter, changed attributes,
  // and stores with a parameter and with protection.
  ASSERT_EQ(Run({"--env", "create", "storetype", "Sensor", "--plugin", "zlpCsv.dll",
                 "alias=Sensors", "exportsupported=0", "model=Dynamic"})
                .exit,
            0);
  ASSERT_EQ(Run({"--env", "create", "filter", "Sensor", "log", "Sensor logs"}).exit, 0);
  // Both Sensor filters have the same description, so only the extension tells them apart when
  // "old" becomes the default below.
  ASSERT_EQ(Run({"--env", "create", "filter", "Sensor", "old", "Sensor logs"}).exit, 0);
  ASSERT_EQ(Run({"--env", "create", "filter", "CSV", "dsv", "Delimited", "--user"}).exit, 0);
  ASSERT_EQ(Run({"set", "storetype", "Sensor", "defaultfilefilter", "old"}).exit, 0);
  ASSERT_EQ(Run({"set", "storetype", "DAT", "description", "Headers and channels"}).exit, 0);
  // CSV has a default filter from the start. Clearing it checks that an export says "none"
  // explicitly; if it were just left out, the fresh folder would keep its own default.
  ASSERT_EQ(Run({"set", "storetype", "CSV", "defaultfilefilter", ""}).exit, 0);
  ASSERT_EQ(
      Run({"create", "store", "Probe", "--type", "Sensor", "--parameter", "<port>4</port>"}).exit,
      0);
  ASSERT_EQ(Run({"create", "store", "Archive", "--type", "CSV"}).exit, 0);
  ASSERT_EQ(Run({"set", "store", "Archive", "protected", "1"}).exit, 0);
  const Result exported = Run({"--json", "export"});
  ASSERT_EQ(exported.exit, 0) << exported.err;
  const Json document = exported.json();
  ASSERT_EQ(NamesOf(document["storetypes"]),
            (std::vector<std::string>{"ATFX", "CSV", "DAT", "FILES", "Sensor", "TabularText"}));
  // Entry 4 is Sensor, as the list of names just checked shows.
  EXPECT_EQ(document["storetypes"][4]["storedefinitions"], Json::array({"Probe"}));
  // The icon comes out of the plug-in module and cannot be set, so it has no place in a document
  // that is meant to be imported.
  EXPECT_FALSE(document["storetypes"][4].contains("icon"));
  EXPECT_EQ(NamesOf(document["stores"]), (std::vector<std::string>{"Archive", "Probe"}));
  const fs::path file = root_ / "configuration.json";
  WriteBytes(file, exported.out);

  // Without --env a document that needs store types or file filters created is refused before
  // anything is written.
  fs::create_directories(root_ / "fresh");
  const std::vector<std::string> fresh = {"--dir", (root_ / "fresh").string()};
  auto runFresh = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), fresh.begin(), fresh.end());
    return RunWith(arguments, {});
  };
  // The fresh folder gets its default files first; otherwise there would be no "before" to compare
  // the refused import with.
  ASSERT_EQ(runFresh({"list", "storetypes"}).exit, 0);
  const std::string before = ReadBytes(root_ / "fresh/sources.ini");
  const Result refused = runFresh({"import", file.string()});
  EXPECT_EQ(refused.exit, 1);
  // The places count from 0. Store type 1 is CSV, whose three default filters are 0 to 2, so the
  // added "dsv" is filter 3. Store type 4 is Sensor, which needs --env for itself and for each of
  // its two filters: 1 + 1 + 2 = 4 problems. The two new stores are not among them, since creating
  // a store needs no flag.
  EXPECT_EQ(
      refused.err,
      "zolcfg: \"" + file.string() +
          "\" cannot be imported (4 problems); nothing was changed\n"
          "  /storetypes/1/filefilters/3: creating file filter \"Delimited\" (*.dsv), user-defined "
          "of store type \"CSV\" needs --env\n"
          "  /storetypes/4: creating store type \"Sensor\" needs --env\n"
          "  /storetypes/4/filefilters/0: creating file filter \"Sensor logs\" (*.log) of store "
          "type "
          "\"Sensor\" needs --env\n"
          "  /storetypes/4/filefilters/1: creating file filter \"Sensor logs\" (*.old) of store "
          "type "
          "\"Sensor\" needs --env\n");
  EXPECT_TRUE(ReadBytes(root_ / "fresh/sources.ini") == before);
  EXPECT_EQ(ReadBytes(root_ / "fresh/kvrods.ini"), "\xFF\xFE");

  const Result imported = runFresh({"--env", "import", file.string()});
  ASSERT_EQ(imported.exit, 0) << imported.err;
  const Result again = runFresh({"export"});
  ASSERT_EQ(again.exit, 0) << again.err;
  // The whole documents are compared, so a member lost or reordered on the way through import
  // shows up here.
  EXPECT_EQ(again.json(), document);
  // A second import changes nothing.
  const std::string settled = ReadBytes(root_ / "fresh/sources.ini");
  // No --env this time: everything the document names is already there, so nothing has to be
  // created and the flag is not asked for.
  ASSERT_EQ(runFresh({"import", file.string()}).exit, 0);
  EXPECT_TRUE(ReadBytes(root_ / "fresh/sources.ini") == settled);

  // --prune deletes what the document does not hold.
  ASSERT_EQ(runFresh({"create", "store", "Extra", "--type", "DAT"}).exit, 0);
  ASSERT_EQ(runFresh({"--env", "create", "filter", "DAT", "hdr", "Headers"}).exit, 0);
  ASSERT_EQ(runFresh({"--env", "import", "--prune", file.string()}).exit, 0);
  // The store "Extra" and the filter "hdr" are gone again and nothing else is, so the export
  // equals the first document once more.
  EXPECT_EQ(runFresh({"export"}).json(), document);
}

// The configuration files trim the blanks around a value and remove one pair of enclosing quotes
// when they are read; values that this would change still read back as they were written.
TEST_F(ZolcfgTest, EveryValueReadsBackAsWrittenAndThroughExportAndImport) {
  // Each value meets one of the two reading rules: blanks or a tab at the edges, double or single
  // quotes around the whole, quotes with nothing between them. The first starts and ends with a
  // quote without being one quoted text, and "\"a'" has two quotes that are no pair.
  const std::string values[] = {"\"a\" and \"b\"", "  padded  ", "\"q\"", "'q'", "\"\"", " ",
                                "\ttab",           "\"a'",       "plain"};
  for (std::size_t i = 0; i < std::size(values); ++i) {
    ASSERT_EQ(Run({"set", "storetype", "CSV", "description", values[i]}).exit, 0) << i;
    EXPECT_EQ(JsonOf({"get", "storetype", "CSV", "description"}), values[i]) << i;
    // The nine values give the names S0 to S8. With one digit each, order by name is also order by
    // index, which the loop over the exported stores relies on; an S10 would sort before S2.
    const std::string store = "S" + std::to_string(i);
    ASSERT_EQ(Run({"create", "store", store, "--type", "CSV", "--parameter", values[i]}).exit, 0);
    EXPECT_EQ(JsonOf({"get", "store", store, "parameter"}), values[i]) << i;
  }
  // The description of CSV has ended as "plain". This gives the exported document a store type
  // value with quotes too, so the import has to carry one.
  ASSERT_EQ(Run({"set", "storetype", "DAT", "alias", values[0]}).exit, 0);

  const Result exported = Run({"--json", "export"});
  ASSERT_EQ(exported.exit, 0) << exported.err;
  for (std::size_t i = 0; i < std::size(values); ++i)
    EXPECT_EQ(exported.json()["stores"][i]["parameter"], values[i]) << i;
  const fs::path file = root_ / "configuration.json";
  WriteBytes(file, exported.out);
  fs::create_directories(root_ / "fresh");
  const std::vector<std::string> fresh = {"--dir", (root_ / "fresh").string()};
  auto runFresh = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), fresh.begin(), fresh.end());
    return RunWith(arguments, {});
  };
  // No --env is needed: the fresh folder already has the default store types, so only attributes
  // are changed and stores created.
  const Result imported = runFresh({"import", file.string()});
  ASSERT_EQ(imported.exit, 0) << imported.err;
  EXPECT_EQ(runFresh({"export"}).json(), exported.json());
}

TEST_F(ZolcfgTest, ImportTakesARelationToOneAlsoAsAList) {
  // The form export gives, and the lists of earlier versions.
  const std::string documents[] = {
      R"({"storetypes": [{"name": "CSV", "defaultfilefilter": {"description": "Text tables",
                                                               "extension": "tab"}},
                         {"name": "DAT", "defaultfilefilter": null}],
          "stores": [{"name": "S", "storetype": "CSV"}]})",
      R"({"storetypes": [{"name": "CSV", "defaultfilefilter": [{"description": "Text tables",
                                                                "extension": "tab"}]},
                         {"name": "DAT", "defaultfilefilter": []}],
          "stores": [{"name": "S", "storetype": ["CSV"]}]})",
  };
  const fs::path file = root_ / "document.json";
  for (const std::string& document : documents) {
    // The second document starts from an empty folder as well; otherwise the values left by the
    // first would satisfy the checks even if the list form had no effect.
    fs::remove_all(Folder());
    fs::create_directories(Folder());
    WriteBytes(file, document);
    const Result imported = Run({"import", file.string()});
    ASSERT_EQ(imported.exit, 0) << imported.err;
    EXPECT_EQ(JsonOf({"get", "storetype", "CSV", "defaultfilefilter"})["extension"], "tab");
    // Null and the empty list both clear the default filter; neither counts as "not mentioned,
    // leave it alone".
    EXPECT_EQ(JsonOf({"get", "storetype", "DAT", "defaultfilefilter"}), Json());
    EXPECT_EQ(JsonOf({"get", "store", "S", "storetype"}), "CSV");
  }
}

TEST_F(ZolcfgTest, ImportRefusesAMalformedDocumentWholeBeforeWriting) {
  // The last group of cases needs this store: one entry gives it another store type, and --prune
  // would delete the DAT it belongs to.
  ASSERT_EQ(Run({"create", "store", "OLD", "--type", "DAT"}).exit, 0);
  const std::string storeTypes = ReadBytes(StoreTypesFile());
  const std::string stores = ReadBytes(StoresFile());
  // 100 arrays, one inside the other, against a limit of 64 levels. The text is well-formed JSON,
  // so the depth alone is what gets refused.
  const std::string deep = std::string(100, '[') + std::string(100, ']');
  // Problems are collected and reported together, in a fixed order, so one run shows all there is
  // to mend at that stage. Positions count bytes from 1: in the second document the byte FF is the
  // 28th. The refcount 4294967296 is 2 to the power of 32, which would become 0 if it were cut to
  // 32 bits instead of refused.
  const struct {
    std::string document;
    std::vector<std::string> problems;  // every line after the first, in order
  } cases[] = {
      {"[1, 2",
       {"the document: parse error at line 1, column 6: syntax error while parsing array - "
        "unexpected end of input; expected ']'"}},
      {"{\"storetypes\": [{\"name\": \"A\xff\"}]}",
       {"the document: parse error at line 1, column 28: syntax error while parsing value - "
        "invalid "
        "string: ill-formed UTF-8 byte"}},
      {deep, {"the document: nests arrays and objects deeper than 64 levels"}},
      {"[]", {"the document: must be an object with \"storetypes\" and \"stores\""}},
      {R"({"storetypes": {}, "stores": 5})",
       {"/storetypes: must be an array", "/stores: must be an array"}},
      {R"({"stores": [{"parameter": "x"}, 7, {"name": " S"}, {"name": ""}, {"name": 3}]})",
       {"/stores/0: has no \"name\"", "/stores/1: must be an object",
        "/stores/2/name: must not begin or end with a blank",
        "/stores/3/name: must not be empty or blank", "/stores/4/name: must be a text"}},
      // A filter's flag of another type, a store type's list holding no text, a line break.
      {R"({"storetypes":[{"name":"CSV","filefilters":[{"description":"New","extension":"nw","userdefined":1}]}]})",
       {"/storetypes/0/filefilters/0/userdefined: must be \"0\" or \"1\""}},
      {R"({"stores":[{"name":"S1","storetype":[5]}]})", {"/stores/0/storetype/0: must be a text"}},
      {R"({"storetypes":[{"name":"CSV","filefilters":[{"description":"U","extension":"u","userdefined":"1"}],
                          "defaultfilefilter":[{"description":"U","extension":"u","userdefined":"1"}]}]})",
       {"/storetypes/0/defaultfilefilter/0: must be a built-in file filter: a user-defined one "
        "never "
        "reads back as the default"}},
      {R"({"storetypes":[{"name":"ATFX","alias":"x"},{"name":"CSV","alias":"a\nb"}]})",
       {"/storetypes/1/alias: cannot hold a line break"}},
      {R"({"storetypes": [{"name": "CSV", "description": 5, "refcount": "5", "caching": true,
                          "filefilters": {}, "defaultfilefilter": [{"extension": "x"}, {}]},
                         {"name": "DAT", "refcount": 4294967296, "filefilters": [{"description": "D"}],
                          "defaultfilefilter": {"description": "Other", "extension": "o"}},
                         {"name": "csv"}]})",
       {"/storetypes/0/description: must be a text",
        "/storetypes/0/refcount: must be a whole number from -2147483648 to 2147483647",
        "/storetypes/0/caching: must be a text",
        "/storetypes/0/filefilters: must be an array of file filters",
        "/storetypes/0/defaultfilefilter: must be one file filter at most",
        "/storetypes/1/refcount: must be a whole number from -2147483648 to 2147483647",
        "/storetypes/1/filefilters/0/extension: is missing",
        "/storetypes/1/defaultfilefilter: must be one of the store type's built-in \"filefilters\"",
        "/storetypes/2/name: names the same as /storetypes/0"}},
      {R"({"stores": [{"name": "S", "storetype": ["CSV", "DAT"], "parameter": [], "protected": 1}]})",
       {"/stores/0/parameter: must be a text", "/stores/0/protected: must be a text",
        "/stores/0/storetype: must be one store type"}},
      // Checked against the configuration: store types that are not there, one that --prune
      // deletes, a store that would change its store type, a default filter the store type lacks.
      // New names and filters the driver would refuse when it creates them.
      {R"({"storetypes": [{"name": "A.B", "filepath": "zlpCsv.dll"}, {"name": "excel"},
                          {"name": "CSV", "filefilters": [{"description": "x|y", "extension": "a.b"}]}],
           "stores": [{"name": "S]", "storetype": "CSV"}]})",
       {"/storetypes/0/name: a new store type's name cannot hold any of / ' . ; = + < > | [ ] \" "
        "\\",
        "/storetypes/1/name: \"Excel\" is kept for the framework",
        "/storetypes/2/filefilters/0/extension: a new file filter's extension must be given and "
        "hold none of "
        "| ; . \\ / :",
        "/storetypes/2/filefilters/0/description: a new file filter's description cannot hold "
        "\"|\"",
        "/stores/0/name: a new store's name cannot hold \"]\" or \"</store_definition>\""}},
      {R"({"storetypes": [{"name": "CSV", "defaultfilefilter": {"description": "No", "extension": "no"}}],
           "stores": [{"name": "S", "storetype": ["Nope"]}, {"name": "T"}, {"name": "U", "storetype": "DAT"},
                      {"name": "OLD", "storetype": "CSV"}]})",
       {"/storetypes/0/defaultfilefilter: store type \"CSV\" has no built-in file filter \"No\" "
        "(*.no)",
        "/stores/0/storetype: names store type \"Nope\", which is neither in the document nor "
        "configured",
        "/stores/1: a new store needs its \"storetype\"",
        "/stores/2/storetype: names store type \"DAT\", which --prune deletes since the document "
        "does "
        "not hold it",
        "/stores/3/storetype: store \"OLD\" has store type \"DAT\"; a store keeps its store type: "
        "delete it first"}},
  };
  const fs::path file = root_ / "document.json";
  for (const auto& c : cases) {
    WriteBytes(file, c.document);
    // --env is given so that no case is refused for the missing flag instead of its own problem,
    // and --prune because some problems exist only with it.
    const Result result = Run({"--env", "import", "--prune", file.string()});
    EXPECT_EQ(result.exit, 1) << c.document;
    std::vector<std::string> lines;
    // Takes the message apart from its first line break on, which skips the headline. A problem
    // starts 3 characters after a break, behind the break and two blanks. For "head\n  ab\n" the
    // break is at 4 and the next at 9, so the text is 9 - 4 - 3 = 2 characters from position 7:
    // "ab". The break at the end of the message has nothing after it and ends the loop.
    for (std::size_t at = result.err.find('\n');
         at != std::string::npos && at + 1 < result.err.size();) {
      const std::size_t next = result.err.find('\n', at + 1);
      lines.push_back(result.err.substr(at + 3, next - at - 3));
      at = next;
    }
    EXPECT_EQ(lines, c.problems) << result.err;
    EXPECT_NE(result.err.find("; nothing was changed\n"), std::string::npos) << result.err;
  }
  // Nothing is a document but a file.
  const Result folder = Run({"import", root_.string()});
  EXPECT_EQ(folder.exit, 1);
  EXPECT_EQ(folder.err, "zolcfg: cannot read \"" + root_.string() + "\": it is a folder\n");
  EXPECT_TRUE(ReadBytes(StoreTypesFile()) == storeTypes);
  EXPECT_TRUE(ReadBytes(StoresFile()) == stores);
  // A refused import does not even make the backup folder. SetUp leaves it uncreated, so its
  // absence proves that no import came that far.
  EXPECT_FALSE(fs::exists(StateFolder()));
}

TEST_F(ZolcfgTest, ImportDryRunPrintsThePlanThatTheImportThenCarriesOut) {
  ASSERT_EQ(Run({"create", "store", "Old", "--type", "DAT"}).exit, 0);
  ASSERT_EQ(Run({"create", "store", "Kept", "--type", "CSV", "--parameter", "p1"}).exit, 0);
  // Starts from a real export and edits it, so that each line of the plan goes back to one of the
  // edits below and not to a difference in form.
  Json document = JsonOf({"export"});
  for (Json& storeType : document["storetypes"]) {
    if (storeType["name"] == "CSV") {
      storeType["alias"] = "Comma";
      storeType["filefilters"].push_back(
          {{"description", "Delimited"}, {"extension", "dsv"}, {"userdefined", "1"}});
      // The empty list asks for no default filter, which the plan shows as "-> none".
      storeType["defaultfilefilter"] = Json::array();
    }
  }
  // The default store types are ATFX, CSV, DAT, FILES and TabularText, so position 4 is the last
  // one. Leaving it out makes --prune plan its deletion.
  document["storetypes"].erase(document["storetypes"].begin() + 4);  // TabularText
  // "Kept" gets a new parameter, "New" is added, and "Old" is missing and so due for deletion: one
  // store for each kind of step.
  document["stores"] = Json::parse(R"([{"name": "Kept", "storetype": "CSV", "parameter": "p2"},
                                       {"name": "New", "storetype": ["ATFX"]}])");
  const fs::path file = root_ / "document.json";
  WriteBytes(file, document.dump());
  const std::string storeTypes = ReadBytes(StoreTypesFile());
  const std::string stores = ReadBytes(StoresFile());

  const Result planned = Run({"--env", "import", "--prune", "--dry-run", file.string()});
  ASSERT_EQ(planned.exit, 0) << planned.err;
  // The plan marks a change with ~, a creation with + and a deletion with -. The lines stand in
  // the order of the steps: changes and creations first, then the deletions, the store before the
  // store type.
  EXPECT_EQ(planned.out,
            "~ storetype \"CSV\" alias: \"Comma separated values\" -> \"Comma\"\n"
            "+ filter \"CSV\" \"Delimited\" (*.dsv), user-defined\n"
            "~ storetype \"CSV\" defaultfilefilter: Comma separated values (*.csv) -> none\n"
            "~ store \"Kept\" parameter: \"p1\" -> \"p2\"\n"
            "+ store \"New\" (storetype \"ATFX\", parameter \"\")\n"
            "- store \"Old\"\n"
            "- storetype \"TabularText\"\n");
  const Json asJson = JsonOf({"--env", "import", "--prune", "--dry-run", file.string()});
  // Seven objects for the seven lines of the plan above: both forms describe the same steps.
  ASSERT_EQ(asJson.size(), 7u);
  EXPECT_EQ(asJson[0], Json::parse(R"({"action": "set", "kind": "storetype", "name": "CSV",
                                       "attribute": "alias", "from": "Comma separated values",
                                       "to": "Comma"})"));
  // Two dry runs have gone by, and both files still hold the bytes they had before.
  EXPECT_TRUE(ReadBytes(StoreTypesFile()) == storeTypes);
  EXPECT_TRUE(ReadBytes(StoresFile()) == stores);

  const Result imported = Run({"--env", "import", "--prune", file.string()});
  ASSERT_EQ(imported.exit, 0) << imported.err;
  // After the import, the same dry run has nothing left to print, so each planned step was carried
  // out and none would be repeated.
  EXPECT_EQ(Run({"--env", "import", "--prune", "--dry-run", file.string()}).out, "");
  const Json after = JsonOf({"export"});
  EXPECT_EQ(NamesOf(after["storetypes"]),
            (std::vector<std::string>{"ATFX", "CSV", "DAT", "FILES"}));
  EXPECT_EQ(after["storetypes"][1]["alias"], "Comma");
  EXPECT_EQ(after["storetypes"][1]["defaultfilefilter"], Json());
  EXPECT_EQ(NamesOf(after["stores"]), (std::vector<std::string>{"Kept", "New"}));

  // The configuration as it was is kept in the state folder, the last five imports.
  std::vector<fs::path> backups;
  for (const auto& entry : fs::directory_iterator(StateFolder() / "zol"))
    backups.push_back(entry.path());
  // One backup after two dry runs and one import: a dry run keeps none.
  ASSERT_EQ(backups.size(), 1u);
  // The backup is itself a document in the form of an export, so it can be given to import. It
  // still holds "Old", which the import has deleted.
  const Json before = Json::parse(ReadBytes(backups[0]));
  EXPECT_EQ(NamesOf(before["stores"]), (std::vector<std::string>{"Kept", "Old"}));
  // The alias is changed before each import so that each of them has something to do. With the
  // first import that makes seven, of which the five counted below remain.
  for (int i = 0; i < 6; ++i) {
    ASSERT_EQ(Run({"set", "storetype", "CSV", "alias", "A" + std::to_string(i)}).exit, 0);
    ASSERT_EQ(Run({"import", file.string()}).exit, 0);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(StateFolder() / "zol"), fs::directory_iterator()),
            5);
}

TEST_F(ZolcfgTest, AStepRefusedPartWayLeavesBothFilesAsTheyWere) {
  ASSERT_EQ(Run({"create", "store", "Old", "--type", "DAT"}).exit, 0);
  const std::string storeTypes = ReadBytes(StoreTypesFile());
  const std::string stores = ReadBytes(StoresFile());
  const fs::path file = root_ / "document.json";
  Result refused;
#ifndef _WIN32
  // A stores file that cannot be written refuses the store after the store type's change.
  WriteBytes(file, R"({"storetypes": [{"name": "CSV", "alias": "changed"}],
                       "stores": [{"name": "New", "storetype": "CSV"}]})");
  fs::permissions(StoresFile(),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // The document is well-formed and --env is given, so the checks made beforehand have nothing to
  // object to; the read-only file stops the import while it is being carried out.
  refused = Run({"--env", "import", "--prune", file.string()});
  EXPECT_EQ(refused.exit, 1);
  EXPECT_NE(refused.err.find("nothing was changed"), std::string::npos) << refused.err;
  // The alias in sources.ini was free to be changed, yet the file is back to its old bytes: a
  // failure on the second file undoes the change for the first.
  EXPECT_TRUE(ReadBytes(StoreTypesFile()) == storeTypes);
  EXPECT_TRUE(ReadBytes(StoresFile()) == stores);
#endif
}

TEST_F(ZolcfgTest, ImportRefusesAValueLargerThanItTakes) {
  ASSERT_EQ(Run({"list", "storetypes"}).exit, 0);
  const std::string before = ReadBytes(StoreTypesFile());
  const fs::path file = root_ / "document.json";
  // 16 << 20 is 16777216 bytes, exactly 16 MiB, and one more makes the value too long by a single
  // byte.
  WriteBytes(file, R"({"storetypes": [{"name": "CSV", "description": ")" +
                       std::string((16 << 20) + 1, 'x') + "\"}]}");
  const Result result = Run({"import", file.string()});
  EXPECT_EQ(result.exit, 1);
  // The failure text is cut to 300 characters, so that a message repeating the huge value would
  // not flood the test's output.
  EXPECT_NE(result.err.find("\n  /storetypes/0/description: is longer than 16 MiB\n"),
            std::string::npos)
      << result.err.substr(0, 300);
  EXPECT_TRUE(ReadBytes(StoreTypesFile()) == before);
}

// Two imports at once: each applies whole, one after the other, never a mix of the two.
TEST_F(ZolcfgTest, ConcurrentImportsApplyOneAfterTheOther) {
  // Both imports then find the same five store types, and neither needs --env to create any.
  ASSERT_EQ(Run({"list", "storetypes"}).exit, 0);
  // Writes a document in which alias and description of all five store types carry the same mark.
  // A configuration put together from two imports would then show both marks.
  const auto document = [&](const std::string& alias, const std::string& store,
                            const std::string& type) {
    Json storeTypes = Json::array();
    for (const char* name : {"ATFX", "CSV", "DAT", "FILES", "TabularText"})
      storeTypes.push_back({{"name", name}, {"alias", alias}, {"description", alias + " " + name}});
    const fs::path file = root_ / (alias + ".json");
    WriteBytes(file, Json{{"storetypes", storeTypes},
                          {"stores", Json::array({{{"name", store}, {"storetype", type}}})}}
                         .dump());
    return file.string();
  };
  const std::string a = document("A", "SA", "CSV"), b = document("B", "SB", "DAT");
  for (int round = 0; round < 8; ++round) {
    Result first, second;
    // One import runs in a second thread while this thread runs the other, so the two processes
    // overlap. The result may be read only after join().
    std::thread other([&] { second = Run({"import", b}); });
    first = Run({"import", a});
    other.join();
    // The checks come after join() on purpose: a failing ASSERT leaves the function, and
    // destroying a thread that was not joined would end the whole test program.
    ASSERT_EQ(first.exit, 0) << first.err;
    ASSERT_EQ(second.exit, 0) << second.err;
    const Json after = JsonOf({"export"});
    // Either import may come last, so the first store type decides which mark the others have to
    // carry.
    const std::string winner = after["storetypes"][0]["alias"];
    for (const Json& storeType : after["storetypes"]) {
      EXPECT_EQ(storeType["alias"], winner) << "round " << round;
      EXPECT_EQ(storeType["description"], winner + " " + storeType["name"].get<std::string>());
    }
    // Without --prune an import leaves stores it does not name alone, so both stores are there
    // whichever import came last.
    EXPECT_EQ(NamesOf(after["stores"]), (std::vector<std::string>{"SA", "SB"}));
    // The next round starts from the other value, so that both imports change every store type.
    ASSERT_EQ(Run({"import", winner == "A" ? b : a}).exit, 0);
  }
}

// Export, import into a fresh folder, export again: the same document, for configurations made
// at random (names and values beyond ASCII, file filters, defaults, stores and their parameters).
TEST_F(ZolcfgTest, RandomConfigurationsSurviveExportAndImport) {
  // Umlauts, Greek and Japanese letters, and a blank inside a word. None begins or ends with a
  // blank, because such names are refused.
  const std::vector<std::string> words = {"Probe",  "Mess", "Daten", "Größe",
                                          "Ω-Wert", "日本", "x_1",   "A b"};
  for (unsigned seed = 1; seed <= 3; ++seed) {
    // A fixed seed instead of a random one: the failure messages name it, and the same test
    // program makes the same configuration from it again.
    std::mt19937 random(seed);
    // Answers a number from 0 to n - 1; n must not be 0.
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const auto word = [&] { return words[pick(words.size())] + std::to_string(pick(1000)); };
    Json storeTypes = Json::array(), stores = Json::array();
    // The stores may also belong to CSV or DAT. The documents made here do not contain these two,
    // so they have to exist in the folder already.
    std::vector<std::string> typeNames = {"CSV", "DAT"};
    for (std::size_t i = 0, n = 1 + pick(6); i < n; ++i) {
      // The running number makes each name unique even when the same word is drawn twice; two
      // entries with one name would be refused. The stores below are numbered for the same reason.
      const std::string name = "T" + std::to_string(i) + word();
      typeNames.push_back(name);
      Json filters = Json::array();
      for (std::size_t f = 0, m = pick(3); f < m; ++f)
        filters.push_back({{"description", word()},
                           {"extension", "e" + std::to_string(f)},
                           {"userdefined", pick(2) ? "1" : "0"}});
      Json storeType = {
          {"name", name},          {"filepath", "zlpCsv.dll"},       {"alias", word()},
          {"description", word()}, {"caching", pick(2) ? "1" : "0"}, {"filefilters", filters}};
      // Only a filter with "userdefined" "0" may become the default, as import refuses a
      // user-defined one. If several are drawn, the last one stays.
      for (const Json& filter : filters) {
        if (filter["userdefined"] == "0" && pick(2))
          storeType["defaultfilefilter"] = Json::array({filter});
      }
      storeTypes.push_back(storeType);
    }
    // From 0 to 7 stores, so a configuration without any store can occur too.
    for (std::size_t i = 0, n = pick(8); i < n; ++i)
      stores.push_back({{"name", "S" + std::to_string(i) + word()},
                        {"storetype", typeNames[pick(typeNames.size())]},
                        {"parameter", "<p>" + word() + "</p>"}});
    const fs::path made = root_ / ("made" + std::to_string(seed) + ".json");
    WriteBytes(made, Json{{"storetypes", storeTypes}, {"stores", stores}}.dump());
    const fs::path first = root_ / ("first" + std::to_string(seed)),
                   second = root_ / ("second" + std::to_string(seed));
    fs::create_directories(first);
    fs::create_directories(second);
    // Without --prune here: the document leaves out the default store types, and --prune would
    // delete CSV and DAT, which its stores may need.
    const Result built = RunWith({"--dir", first.string(), "--env", "import", made.string()}, {});
    ASSERT_EQ(built.exit, 0) << "seed " << seed << ": " << built.err;
    const Result exported = RunWith({"--dir", first.string(), "export"}, {});
    ASSERT_EQ(exported.exit, 0) << exported.err;
    const fs::path file = root_ / ("exported" + std::to_string(seed) + ".json");
    WriteBytes(file, exported.out);
    // The exported document is complete, so --prune may be used now and removes whatever the
    // second folder has beyond it.
    const Result imported =
        RunWith({"--dir", second.string(), "--env", "import", "--prune", file.string()}, {});
    ASSERT_EQ(imported.exit, 0) << "seed " << seed << ": " << imported.err;
    const Result again = RunWith({"--dir", second.string(), "export"}, {});
    EXPECT_EQ(again.json(), exported.json()) << "seed " << seed;
  }
}

#ifndef _WIN32
// A configuration file that is a pipe, or a link into a missing folder, is named with its cause;
// neither is advised to be tried again.
TEST_F(ZolcfgTest, ConfigurationFilesThatCannotBeTakenAreNamedWithTheirCause) {
  ASSERT_EQ(Run({"list", "storetypes"}).exit, 0);
  // Each case brings its own way to put something unusable in place of the stores file, and the
  // full message that must result.
  const struct {
    const char* what;
    std::function<void()> makeStoresFile;
    std::string message;
  } cases[] = {
      {"a pipe", [&] { ASSERT_EQ(::mkfifo(StoresFile().c_str(), 0644), 0); },
       "zolcfg: the configuration files could not be locked: ErrInvalidState (65): not a regular "
       "file: it is a "
       "pipe, a device or a folder (" +
           StoresFile().string() + ")\n"},
      {"a link into a missing folder",
       [&] { fs::create_symlink("missing/kvrods.ini", StoresFile()); },
       "zolcfg: the driver refused: ErrInvalidState (65): the file is a link into a folder that "
       "does not exist (" +
           StoresFile().string() + ")\n"},
  };
  for (const auto& c : cases) {
    // Removes the entry itself: for the link that is the link and not its target, so the next case
    // finds the name free.
    fs::remove(StoresFile());
    c.makeStoresFile();
    const Result result = Run({"create", "store", "Probe", "--type", "CSV"});
    EXPECT_EQ(result.exit, 1) << c.what;
    EXPECT_EQ(result.err, c.message) << c.what;
  }
  // Following the link must not create the folder it points into.
  EXPECT_FALSE(fs::exists(Folder() / "missing"));
}

// Another program that holds the stores file's lock longer than zolcfg waits (10 s) makes the
// command busy, with the file named and the advice to try again.
TEST_F(ZolcfgTest, ALockHeldByAnotherProgramIsBusy) {
  ASSERT_EQ(Run({"list", "storetypes"}).exit, 0);
  // The lock lies on a file of its own beside kvrods.ini, so this name has to be the one the
  // program uses. With any other name the command would meet no lock and succeed.
  const fs::path lockFile = Folder() / ".zolini-kvrods.ini.lock";
  // O_CREAT covers both cases, the lock file left by the first command and none at all. O_CLOEXEC
  // keeps the descriptor out of the zolcfg process, which must not get hold of the lock by
  // inheritance.
  const int lock = ::open(lockFile.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0200);
  ASSERT_GE(lock, 0);
  // flock ties the lock to this open file. zolcfg opens the lock file itself and so has to wait,
  // although this test started it.
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  const std::string stores = ReadBytes(StoresFile());
  // This line takes as long as zolcfg waits for the lock. The lock is given up right afterwards,
  // before the checks, so that a failing check does not leave it held.
  const Result result = Run({"create", "store", "Probe", "--type", "CSV"});
  ::close(lock);
  EXPECT_EQ(result.exit, 1);
  EXPECT_EQ(
      result.err,
      "zolcfg: the configuration files could not be locked: ErrInvalidState (65): busy: another "
      "writer holds the file's lock (" +
          StoresFile().string() + "); another program is changing them; try again\n");
  EXPECT_TRUE(ReadBytes(StoresFile()) == stores);
}

// A full disk is named as such, with the file that did not fit: a small file system of its own,
// filled up, for files that are there already and for a fresh folder.
TEST_F(ZolcfgTest, AFullDiskIsNamed) {
  const fs::path small = root_ / "small";
  fs::create_directories(small);
  // Mounting needs special rights, which an ordinary user does not have; the test is then skipped,
  // not failed.
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "a small file system of the test's own cannot be mounted: "
                 << std::strerror(errno);
  // Unmounts when the test function is left, also through a failing ASSERT. It has to happen
  // before TearDown, since a folder with something mounted on it cannot be removed. The struct
  // keeps only a reference, so "small" must live longer, which its earlier declaration ensures.
  struct Unmount {
    const fs::path& folder;
    ~Unmount() { ::umount(folder.c_str()); }
  } unmount{small};
  // Two starting points: "kept" gets its files while there is room, "fresh" stays an empty folder
  // whose first files no longer fit. Both folders are made before the disk is filled.
  const fs::path kept = small / "kept", fresh = small / "fresh";
  fs::create_directories(fresh);
  fs::create_directories(kept);
  ASSERT_EQ(RunWith({"--dir", kept.string(), "list", "storetypes"}, {}).exit, 0);
  {
    std::ofstream fill(small / "fill", std::ios::binary);
    // Blocks of 1 KiB, each flushed at once, so that a full disk shows up as a failed write and
    // ends the loop. The inner scope closes the file before zolcfg runs.
    const std::string block(1024, 'x');
    while (fill.write(block.data(), block.size())) fill.flush();
  }
  const std::string stores = ReadBytes(kept / "kvrods.ini");
  // The file named depends on the command: kvrods.ini for a new store, sources.ini for a store
  // type's alias. Only the cases on existing files end in "nothing was changed".
  const struct {
    fs::path folder;
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {kept,
       {"create", "store", "Probe", "--type", "CSV"},
       "zolcfg: the changes could not be written: ErrInvalidState (65): the disk is full (" +
           (kept / "kvrods.ini").string() + "); nothing was changed\n"},
      {kept,
       {"set", "storetype", "CSV", "alias", "Tables"},
       "zolcfg: the changes could not be written: ErrInvalidState (65): the disk is full (" +
           (kept / "sources.ini").string() + "); nothing was changed\n"},
      {fresh,
       {"create", "store", "Probe", "--type", "CSV"},
       "zolcfg: the driver refused: ErrInvalidState (65): the disk is full (" +
           (fresh / "kvrods.ini").string() + ")\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"--dir", c.folder.string()};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const Result result = RunWith(arguments, {});
    EXPECT_EQ(result.exit, 1) << c.arguments[0];
    EXPECT_EQ(result.err, c.message);
  }
  EXPECT_TRUE(ReadBytes(kept / "kvrods.ini") == stores);
}
#endif

TEST_F(ZolcfgTest, MissingOrUnusableFoldersAreRefused) {
  const Result missing = RunWith({"--dir", (root_ / "nowhere").string(), "list", "storetypes"}, {});
  EXPECT_EQ(missing.exit, 1);
  EXPECT_EQ(missing.err,
            "zolcfg: the configuration folder \"" + (root_ / "nowhere").string() +
                "\" does not exist; create it, or leave out --dir to use the default folder\n");
  // A folder named with --dir is not created, so a typing error does not start a new
  // configuration. The default folder is created, as a later test shows.
  EXPECT_FALSE(fs::exists(root_ / "nowhere"));

  WriteBytes(root_ / "plain", "x");
  const Result file = RunWith({"--dir", (root_ / "plain").string(), "list", "storetypes"}, {});
  EXPECT_EQ(file.exit, 1);
  EXPECT_NE(file.err.find("is not a folder"), std::string::npos) << file.err;

#ifndef _WIN32
  // A folder this user may not read (POSIX modes); root may read anything, so the program then
  // runs as nobody.
  const fs::path locked = root_ / "locked";
  fs::create_directories(locked);
  // No rights at all, not even for the owner, so the test works the same way for an ordinary user.
  fs::permissions(locked, fs::perms::none);
  // Opens the scratch folder to everyone, since the user nobody must be able to pass through it.
  // Otherwise the refusal would come from the parent folder and not from "locked".
  fs::permissions(root_, fs::perms::all, fs::perm_options::add);
  // Root is let in regardless of the modes, so there setpriv changes user and group to 65534
  // before it starts the program. For anyone else the prefix stays empty and the program starts
  // directly.
  const std::vector<std::string> asNobody =
      geteuid() == 0
          ? std::vector<std::string>{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}
          : std::vector<std::string>{};
  const Result unreadable = RunWith({"--dir", locked.string(), "list", "storetypes"}, {}, asNobody);
  EXPECT_EQ(unreadable.exit, 1);
  EXPECT_NE(unreadable.err.find("cannot use the configuration folder"), std::string::npos)
      << unreadable.err;
  EXPECT_NE(unreadable.err.find("Permission denied"), std::string::npos) << unreadable.err;
#endif
}

TEST_F(ZolcfgTest, FilesPlugInFolderAndHostVersionFromTheCommandLine) {
  // Explicit files, an additional store-types file of script-based store types.
  const fs::path types = root_ / "types.ini", stores = root_ / "stores.ini",
                 extra = root_ / "extra.ini";
  // Two sections that differ in their plug-in. In the list below only "Scripted" appears, in place
  // of the default TabularText; "Native" with zlpCsv.dll is not taken from an additional file.
  WriteBytes(
      extra,
      "[Scripted]\ntype=Scripted\nPlugIn=zlpEasy.dll\n[Native]\ntype=Native\nPlugIn=zlpCsv.dll\n");
  // The three files are named one by one and no --dir is given, so nothing in these runs refers to
  // the "cfg" folder.
  const std::vector<std::string> files = {"--store-types", types.string(), "--stores",
                                          stores.string(), "--additional", extra.string()};
  auto runOn = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), files.begin(), files.end());
    return RunWith(arguments, {});
  };
  Result listed = runOn({"--json", "list", "storetypes"});
  ASSERT_EQ(listed.exit, 0) << listed.err;
  EXPECT_EQ(NamesOf(listed.json()),
            (std::vector<std::string>{"ATFX", "CSV", "DAT", "FILES", "Scripted"}));
  ASSERT_EQ(runOn({"create", "store", "S", "--type", "Scripted"}).exit, 0);
  EXPECT_TRUE(fs::exists(types));
  EXPECT_NE(ReadBytes(stores).find("S\0c\0r\0i\0p\0t\0e\0d"), std::string::npos);
  // With the files named explicitly, the test's configuration folder is left untouched.
  EXPECT_FALSE(fs::exists(Folder() / "sources.ini"));

  // An older host is not shown DAT and the script-based store types.
  listed = runOn({"--json", "--host-version", "1.0.0", "list", "storetypes"});
  ASSERT_EQ(listed.exit, 0) << listed.err;
  EXPECT_EQ(NamesOf(listed.json()), (std::vector<std::string>{"ATFX", "CSV", "FILES"}));

  // A plug-in folder without the modules: no plug-in path, no icon.
  fs::create_directories(root_ / "empty");
  const Result shown =
      Run({"--json", "--bin", (root_ / "empty").string(), "show", "storetype", "CSV"});
  ASSERT_EQ(shown.exit, 0) << shown.err;
  // An empty text, not null and not a path to a file that is missing. The command still succeeds,
  // because the store type itself is configured.
  EXPECT_EQ(shown.json()["filepath"], "");
  EXPECT_EQ(shown.json()["icon"]["size"], 0);
}

TEST_F(ZolcfgTest, TheDefaultFolderComesFromTheEnvironmentAndIsCreated) {
  // An entry that ends in "=" removes the variable, so settings of the user who runs the tests
  // have no say. The cases show the order of preference: ZOL_CONFIG_DIR is used as it is, and the
  // others get a "zol" folder of their own below them.
  const struct {
    std::vector<std::string> environment;
    fs::path folder;
  } cases[] = {
      {{"ZOL_CONFIG_DIR=" + (root_ / "explicit").string()}, root_ / "explicit"},
#ifdef _WIN32
      {{"ZOL_CONFIG_DIR=", "APPDATA=" + (root_ / "appdata").string()}, root_ / "appdata/zol"},
#else
      {{"ZOL_CONFIG_DIR=", "XDG_CONFIG_HOME=" + (root_ / "xdg").string()}, root_ / "xdg/zol"},
      {{"ZOL_CONFIG_DIR=", "XDG_CONFIG_HOME=", "HOME=" + (root_ / "home").string()},
       root_ / "home/.config/zol"},
#endif
  };
  for (const auto& c : cases) {
    // No --dir, which is the point here: the folder can only come from the variables. None of the
    // folders exists beforehand.
    const Result result = RunWith({"--json", "list", "storetypes"}, c.environment);
    EXPECT_EQ(result.exit, 0) << result.err;
    EXPECT_EQ(result.json().size(), 5u);
    EXPECT_TRUE(fs::exists(c.folder / "sources.ini")) << c.folder;
  }
}

TEST_F(ZolcfgTest, WithoutAFolderFromTheEnvironmentTheRefusalSaysWhichVariableFailed) {
  // The refusal lists the variables in the order they are tried, each with its own reason: not
  // set, or set to a path that is not absolute.
  const struct {
    std::vector<std::string> environment;
    std::string why;
  } cases[] = {
#ifdef _WIN32
      {{"ZOL_CONFIG_DIR=", "APPDATA="}, "APPDATA is not set"},
      {{"ZOL_CONFIG_DIR=", "APPDATA=relative\\appdata"},
       "APPDATA is \"relative\\appdata\", not an absolute path"},
#else
      {{"ZOL_CONFIG_DIR=", "XDG_CONFIG_HOME=", "HOME="},
       "XDG_CONFIG_HOME is not set, HOME is not set"},
      {{"ZOL_CONFIG_DIR=", "XDG_CONFIG_HOME=", "HOME=relative/home"},
       "XDG_CONFIG_HOME is not set, HOME is \"relative/home\", not an absolute path"},
      {{"ZOL_CONFIG_DIR=", "XDG_CONFIG_HOME=relative/xdg", "HOME="},
       "XDG_CONFIG_HOME is \"relative/xdg\", not an absolute path, HOME is not set"},
#endif
  };
  for (const auto& c : cases) {
    const Result result = RunWith({"list", "storetypes"}, c.environment);
    EXPECT_EQ(result.exit, 1);
    EXPECT_EQ(result.err, "zolcfg: no configuration folder: ZOL_CONFIG_DIR is not set, " + c.why +
                              "; name one with --dir\n");
  }
  // A relative value is not taken as a path below the current folder, so no such folder may have
  // appeared there.
  EXPECT_FALSE(fs::exists("relative"));
}

TEST_F(ZolcfgTest, DamagedFilesNeverCrashTheProgram) {
  // A store-types file that is no INI text at all, and one of 100 MB.
  std::string garbage(4096, '\0');
  // Since 131 is odd, i * 131 runs through all 256 byte values in each stretch of 256 bytes: 0,
  // 131, 6 and so on. The 4096 bytes hold each value 16 times, with zero bytes and line breaks
  // among them.
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 131) % 256);
  // Broken pieces of INI syntax go first: a section without its closing bracket, an empty section
  // name, lines without a key, and a byte order mark in the middle of the file.
  WriteBytes(StoreTypesFile(), "[CSV\n=\n[]\n==x\n\xFF\xFE[" + garbage);
  WriteBytes(StoresFile(), garbage);
  for (const auto& arguments : std::vector<std::vector<std::string>>{{"list", "storetypes"},
                                                                     {"list", "stores"},
                                                                     {"list", "filters"},
                                                                     {"export"},
                                                                     {"show", "manager"}}) {
    // Only the exit code is checked: what can still be read from such files is left open, but the
    // commands must end normally.
    const Result result = Run(arguments);
    EXPECT_EQ(result.exit, 0) << arguments[0] << ": " << result.err;
  }

  std::string big = "[Big]\ntype=Big\nPlugIn=zlpCsv.dll\nDescription=large\nPadding=";
  // 100u << 20 is 104857600 bytes on one line. The section "Small" after it shows that reading
  // goes on past the long line and does not stop there.
  big.append(100u << 20, 'x');
  big += "\n[Small]\ntype=Small\nPlugIn=zlpDat.dll\n";
  WriteBytes(StoreTypesFile(), big);
  const Json listed = JsonOf({"list", "storetypes"});
  EXPECT_EQ(NamesOf(listed), (std::vector<std::string>{"Big", "Small"}));
  // The description stands before the padding in the same section, so it has to survive the
  // oversized neighbour.
  EXPECT_EQ(JsonOf({"get", "storetype", "big", "description"}), "large");
}

TEST_F(ZolcfgTest, DamagedModulesBesideTheDriverGiveNoStoreTypesAndNoIcons) {
  // The driver library in a folder of its own, with a damaged ombra.dll and a damaged plug-in.
  const fs::path bin = root_ / "bin";
  fs::create_directories(bin);
  // The program is pointed at this copy with --driver. The modules are looked for beside the
  // driver, so the test decides here which of them exist and in what state.
  fs::copy_file(kBuildFolder / kDriverFileName, bin / kDriverFileName);
  std::string ombra = ReadBytes(kBuildFolder / "ombra.dll");
  // Keeps the first third of the file: it begins like the real module but ends too early.
  WriteBytes(bin / "ombra.dll", ombra.substr(0, ombra.size() / 3));
  const std::vector<std::string> driver = {"--driver", (bin / kDriverFileName).string()};
  auto runWith = [&](std::vector<std::string> arguments) {
    // The second insertion goes in front of the first, so the command line becomes "--dir CFG
    // --driver LIBRARY" and then the command.
    arguments.insert(arguments.begin(), driver.begin(), driver.end());
    arguments.insert(arguments.begin(), {"--dir", Folder().string()});
    return RunWith(arguments, {});
  };
  const Result listed = runWith({"--json", "list", "storetypes"});
  EXPECT_EQ(listed.exit, 0) << listed.err;
  // An empty list with exit code 0: without a usable ombra.dll there are no default store types,
  // and that alone is no error.
  EXPECT_EQ(listed.json(), Json::array());

  fs::copy_file(kBuildFolder / "ombra.dll", bin / "ombra.dll",
                fs::copy_options::overwrite_existing);
  // Takes away the store-types file of the run with the damaged module, so that the next command
  // sets up the default store types as in a fresh folder.
  fs::remove(StoreTypesFile());
  std::string plugIn = ReadBytes(kBuildFolder / "zlpCsv.dll");
  // Overwrites the bytes at 64, 71, 78 and so on to the end. The first 64 bytes stay as they are,
  // so the file still begins like a module and the damage is met further inside.
  for (std::size_t i = 64; i < plugIn.size(); i += 7) plugIn[i] = static_cast<char>(0xA5);
  WriteBytes(bin / "zlpCsv.dll", plugIn);
  const Result shown = runWith({"--json", "show", "storetype", "CSV"});
  ASSERT_EQ(shown.exit, 0) << shown.err;
  EXPECT_EQ(shown.json()["icon"]["size"], 0);
  const Result icon = runWith({"icon", "CSV", (root_ / "csv.ico").string()});
  // Asking for the icon itself fails, while show above succeeds and reports size 0.
  EXPECT_EQ(icon.exit, 1);

  // A driver library that is no library at all.
  WriteBytes(bin / kDriverFileName, "not a library");
  // The driver is replaced only now, as the last step, since none of the earlier commands could
  // run with it.
  const Result unloadable = runWith({"list", "stores"});
  EXPECT_EQ(unloadable.exit, 1);
  // Only the beginning is compared; the rest is the system loader's own text and differs between
  // platforms.
  EXPECT_EQ(unloadable.err.rfind("zolcfg: cannot load the driver library: ", 0), 0u)
      << unloadable.err;
}

TEST_F(ZolcfgTest, EveryCommandHasHelpAndTheProgramAVersion) {
  // The list has to be extended by hand when the program gets a new command.
  for (const char* command : {"list", "show", "get", "set", "create", "delete", "rename", "icon",
                              "call", "export", "import"}) {
    // No --dir is passed, so help must work without any configuration folder being named.
    const Result result = RunWith({command, "--help"}, {});
    EXPECT_EQ(result.exit, 0) << command;
    EXPECT_NE(result.out.find(std::string("Usage: zolcfg ") + command), std::string::npos)
        << result.out;
  }
  EXPECT_NE(RunWith({"--help"}, {}).out.find("Subcommands:"), std::string::npos);
  // The commands of a verb and a kind show the arguments that kind takes.
  for (const auto& [command, usage] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"get", "filter"},
            "Usage: zolcfg get filter [OPTIONS] STORETYPE EXTENSION ATTRIBUTE\n"},
           {{"set", "manager"}, "Usage: zolcfg set manager [OPTIONS] ATTRIBUTE VALUE\n"},
           {{"create", "storetype"},
            "Usage: zolcfg create storetype [OPTIONS] NAME [ATTRIBUTE=VALUE...]\n"},
           {{"delete", "filter"},
            "Usage: zolcfg delete filter [OPTIONS] STORETYPE EXTENSION [DESCRIPTION]\n"},
           {{"list", "filters"}, "Usage: zolcfg list filters [OPTIONS] [STORETYPE]\n"}}) {
    // A copy, because the table entry is const and --help has to be added. It goes after the kind,
    // so the usage is that of "get filter" and not of "get".
    std::vector<std::string> arguments = command;
    arguments.push_back("--help");
    const Result result = RunWith(arguments, {});
    EXPECT_EQ(result.exit, 0) << command[0] << " " << command[1];
    EXPECT_NE(result.out.find(usage), std::string::npos) << result.out;
  }
  const Result version = RunWith({"--version"}, {});
  EXPECT_EQ(version.exit, 0);
  // The whole output is compared: the name, the version from the build and one line break.
  EXPECT_EQ(version.out, "zolcfg (zolConfiguration) " ZOLCFG_PROJECT_VERSION "\n");
}

}  // namespace
