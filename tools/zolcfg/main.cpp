// zolcfg: shows and changes the configuration that the configuration driver serves, by loading
// the driver library and driving it through its exports as a host does.
//
// Exit status: 0 done; 1 the driver refused, what the command names does not exist, or the answer
// could not be written; 2 the command line is not a valid command. A refusal prints one line on
// standard error.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <iostream>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "commands.h"
#include "console.h"
#include "configuration.h"
#include "driver_transaction.h"
#include "names.h"
#include "refusal.h"
#include "render.h"
#include "serve.h"
#include "session.h"
#include "transfer.h"

namespace {

using namespace zolcfg;

// Adds the program's prefix and the newline, so callers pass the bare message. Standard output
// stays free for results.
void Fail(const std::string& line) { std::fprintf(stderr, "zolcfg: %s\n", line.c_str()); }

// Prints `answer` and answers the exit code: done, or refused with the one line when standard
// output could not take it.
int Finished(const std::string& answer) {
  try {
    PrintText(answer);
    FinishOutput();
    return kExitDone;
  } catch (const Refusal& e) {
    Fail(e.Line());
    return kExitRefused;
  }
}

// Ends every line that refuses a command line.
constexpr const char* kPointer = "; zolcfg --help shows the usage";

// The line that says what is wrong with a command line CLI11 refused with `error`. A verb not
// followed by a word it knows is told which words it takes, and words nothing took are named
// rather than what their misplacement left missing (`create --type CSV store X` has a --type).
std::string ParseErrorLine(const CLI::App& app, const CLI::ParseError& error) {
  const CLI::App* deepest = &app;
  std::string path = "zolcfg";
  for (std::vector<CLI::App*> chosen = deepest->get_subcommands(); !chosen.empty();
       chosen = deepest->get_subcommands()) {
    deepest = chosen.front();
    path += " " + deepest->get_name();
  }
  const std::vector<std::string> unused = app.remaining(true);
  std::string line = error.what();
  if (dynamic_cast<const CLI::RequiredError*>(&error) == nullptr) return line + kPointer;
  if (const std::vector<const CLI::App*> words = deepest->get_subcommands({});
      !words.empty() && deepest->get_subcommands().empty()) {
    std::string names;
    for (const CLI::App* word : words) names += (names.empty() ? "" : ", ") + word->get_name();
    const auto word = std::find_if(unused.begin(), unused.end(),
                                   [](const std::string& u) { return !u.starts_with('-'); });
    line = word == unused.end() ? path + " takes one of " + names
                                : "\"" + *word + "\" is none of " + names;
  } else if (!unused.empty()) {
    std::string words;
    for (const std::string& word : unused) words += (words.empty() ? "" : " ") + word;
    line = "The following arguments were not expected: " + words;
  }
  return line + kPointer;
}

// Declares on `command` the positionals that name an instance of `kind`, filling in `instance`.
void AddInstance(CLI::App& command, Entity kind, Instance& instance) {
  switch (kind) {
    case Entity::StoreType:
      command.add_option("NAME", instance.name, "The store type's name")->required();
      break;
    case Entity::Store:
      command.add_option("NAME", instance.name, "The store's name")->required();
      break;
    case Entity::Filter:
      command.add_option("STORETYPE", instance.name, "The file filter's store type")->required();
      command.add_option("EXTENSION", instance.extension, "The file filter's extension")
          ->required();
      break;
    case Entity::Manager:
      break;  // there is one
  }
}

// What the sub-commands' positionals and options fill in as CLI11 parses; one sub-command is
// parsed, and its callback leaves in `command` what it is to do.
struct Parsed {
  std::function<void(Context&)> command;
  Instance instance;
  std::string attribute, value, oldName, newName, plugin, storeType, parameter;
  std::optional<std::string> listedStoreType, description;
  std::vector<std::string> assignments;
  bool userDefined = false;
};

// The sub-commands of list: storetypes, stores, filters [STORETYPE].
void AddList(CLI::App& app, Parsed& parsed) {
  CLI::App* list = app.add_subcommand(
      "list", "List the store types, the stores or the file filters (of one store type)");
  list->require_subcommand(1);
  list->add_subcommand("storetypes", "List the store types")->callback([&] {
    parsed.command = [](Context& c) { ListStoreTypes(c); };
  });
  list->add_subcommand("stores", "List the stores")->callback([&] {
    parsed.command = [](Context& c) { ListStores(c); };
  });
  CLI::App* filters =
      list->add_subcommand("filters", "List the file filters of every store type or of one");
  filters->add_option("STORETYPE", parsed.listedStoreType,
                      "Only the file filters of this store type");
  filters->callback(
      [&] { parsed.command = [&](Context& c) { ListFilters(c, parsed.listedStoreType); }; });
}

// show, get and set, each with one sub-command per kind that names the instance its own way.
void AddShowGetSet(CLI::App& app, Parsed& parsed) {
  CLI::App* show = app.add_subcommand(
      "show", "Every attribute of a store type, a store or the data store manager");
  CLI::App* get = app.add_subcommand(
      "get", "One attribute of a store type, a store, a file filter or the data store manager");
  CLI::App* set = app.add_subcommand(
      "set",
      "Change one attribute of a store type, a store, a file filter or the data store "
      "manager");
  for (CLI::App* verb : {show, get, set}) verb->require_subcommand(1);
  for (const EntityInfo& entity : Entities()) {
    const Entity kind = entity.entity;
    const std::string noun = std::string(entity.noun);
    const std::string the = kind == Entity::Manager ? "the " + noun : "a " + noun;
    if (kind != Entity::Filter) {
      CLI::App* showKind = show->add_subcommand(entity.word, "Every attribute of " + the);
      AddInstance(*showKind, kind, parsed.instance);
      showKind->callback([&, kind] {
        parsed.instance.kind = kind;
        parsed.command = [&](Context& c) { Show(c, parsed.instance); };
      });
    }
    CLI::App* getKind = get->add_subcommand(entity.word, "One attribute of " + the);
    AddInstance(*getKind, kind, parsed.instance);
    getKind->add_option("ATTRIBUTE", parsed.attribute, "The attribute")->required();
    getKind->callback([&, kind] {
      parsed.instance.kind = kind;
      parsed.command = [&](Context& c) { Get(c, parsed.instance, parsed.attribute); };
    });
    CLI::App* setKind = set->add_subcommand(entity.word, "Change one attribute of " + the);
    AddInstance(*setKind, kind, parsed.instance);
    setKind->add_option("ATTRIBUTE", parsed.attribute, "The attribute")->required();
    setKind->add_option("VALUE", parsed.value, "Its new value; relations take names")->required();
    setKind->callback([&, kind] {
      parsed.instance.kind = kind;
      parsed.command = [&](Context& c) { Set(c, parsed.instance, parsed.attribute, parsed.value); };
    });
  }
}

// create storetype, store and filter, each with the options of its kind.
void AddCreate(CLI::App& app, Parsed& parsed) {
  CLI::App* create = app.add_subcommand("create", "Create a store type, a store or a file filter");
  create->require_subcommand(1);
  CLI::App* storeType =
      create->add_subcommand("storetype", "Create a store type for a plug-in module (needs --env)");
  storeType->add_option("NAME", parsed.instance.name, "The new store type's name")->required();
  storeType->add_option("ATTRIBUTE=VALUE", parsed.assignments, "Further attributes to give it");
  storeType->add_option("--plugin", parsed.plugin, "The new store type's plug-in module")
      ->type_name("FILE")
      ->required();
  storeType->callback([&] {
    parsed.command = [&](Context& c) {
      CreateStoreType(c, parsed.instance.name, parsed.plugin, parsed.assignments);
    };
  });
  CLI::App* store = create->add_subcommand("store", "Create a store of a store type");
  store->add_option("NAME", parsed.instance.name, "The new store's name")->required();
  store->add_option("--type", parsed.storeType, "The new store's store type")
      ->type_name("STORETYPE")
      ->required();
  store->add_option("--parameter", parsed.parameter, "The new store's parameter text")
      ->type_name("TEXT");
  store->callback([&] {
    parsed.command = [&](Context& c) {
      CreateStore(c, parsed.instance.name, parsed.storeType, parsed.parameter);
    };
  });
  CLI::App* filter =
      create->add_subcommand("filter", "Create a file filter of a store type (needs --env)");
  AddInstance(*filter, Entity::Filter, parsed.instance);
  filter->add_option("DESCRIPTION", parsed.value, "The new file filter's description")->required();
  filter->add_flag("--user", parsed.userDefined, "The new file filter is user-defined");
  filter->callback([&] {
    parsed.command = [&](Context& c) {
      CreateFilter(c, parsed.instance.name, parsed.instance.extension, parsed.value,
                   parsed.userDefined);
    };
  });
}

// delete and rename, with one sub-command per kind there is more than one of.
void AddDeleteAndRename(CLI::App& app, Parsed& parsed) {
  CLI::App* remove = app.add_subcommand("delete", "Delete a store type, a store or a file filter");
  remove->require_subcommand(1);
  CLI::App* rename = app.add_subcommand("rename", "Rename a store type or a store");
  rename->require_subcommand(1);
  for (const EntityInfo& entity : Entities()) {
    const Entity kind = entity.entity;
    if (kind == Entity::Manager) continue;
    const std::string noun = std::string(entity.noun);
    CLI::App* deleteKind = remove->add_subcommand(
        entity.word, "Delete a " + noun + (kind == Entity::StoreType ? " (needs --env)" : ""));
    AddInstance(*deleteKind, kind, parsed.instance);
    if (kind == Entity::Filter)
      deleteKind->add_option("DESCRIPTION", parsed.description,
                             "Only the file filter of this description");
    deleteKind->callback([&, kind] {
      parsed.instance.kind = kind;
      parsed.command = [&](Context& c) { Delete(c, parsed.instance, parsed.description); };
    });
    if (kind == Entity::Filter) continue;
    CLI::App* renameKind = rename->add_subcommand(entity.word, "Rename a " + noun);
    renameKind->add_option("OLD", parsed.oldName, "The current name")->required();
    renameKind->add_option("NEW", parsed.newName, "The new name")->required();
    renameKind->callback([&, kind] {
      parsed.command = [&, kind](Context& c) { Rename(c, kind, parsed.oldName, parsed.newName); };
    });
  }
}

int Main(int argc, char** argv) {
  CLI::App app{
      "Shows and changes the configuration of the configuration driver: its store types, "
      "their file filters, the stores and the data store manager."};
  app.name("zolcfg");
  app.fallthrough();
  app.require_subcommand(1);

  LocationOptions location;
  bool json = false;
  app.add_option(
         "--dir", location.dir,
         "Configuration folder: DIR/sources.ini (store types) and DIR/kvrods.ini (stores); default "
         "$ZOL_CONFIG_DIR, else $XDG_CONFIG_HOME/zol, else ~/.config/zol")
      ->type_name("DIR");
  app.add_option("--store-types", location.storeTypes, "The store-types file")->type_name("FILE");
  app.add_option("--stores", location.stores, "The stores file")->type_name("FILE");
  app.add_option("--additional", location.additional,
                 "An additional store-types file of script-based store types")
      ->type_name("FILE");
  app.add_option("--bin", location.bin,
                 "Folder of the plug-in modules; default: the driver library's folder")
      ->type_name("DIR");
  app.add_option("--host-version", location.hostVersion,
                 std::string("Host version the driver is told; default ") + kDefaultHostVersion +
                     ", which shows every store type")
      ->type_name("X.Y.Z");
  app.add_flag("--env", location.env,
               "Allow creating and deleting store types and creating file filters");
  app.add_option(
         "--driver", location.driver,
         "The driver library; default: the one beside this program or in the installation's "
         "library folder, else the build's")
      ->type_name("PATH");
  app.add_flag("--json", json, "Print JSON instead of tables and texts");
  app.set_version_flag("--version", zoltool::VersionLine("zolcfg"), "Print the version and exit");

  Parsed parsed;
  AddList(app, parsed);
  AddShowGetSet(app, parsed);
  AddCreate(app, parsed);
  AddDeleteAndRename(app, parsed);
  std::function<void(Context&)>& command = parsed.command;

  std::string storeType, file;
  CLI::App* icon = app.add_subcommand(
      "icon", "Write a store type's icon (an .ico file) to FILE (- for standard output)");
  icon->add_option("storetype", storeType, "The store type")->required();
  icon->add_option("file", file, "Where to write it")->required();
  icon->callback([&] { command = [&](Context& c) { Icon(c, storeType, file); }; });

  std::string method, parameters;
  CLI::App* call = app.add_subcommand(
      "call", "Send a method request (for example NiceDescriptionGet) and print the response");
  call->add_option("method", method, "The method's name")->required();
  call->add_option("parameters", parameters, "The method's parameters");
  call->callback([&] { command = [&](Context& c) { Call(c, method, parameters); }; });

  CLI::App* exportCommand =
      app.add_subcommand("export", "Print the whole configuration as one JSON document");
  exportCommand->callback([&] { command = [&](Context& c) { Export(c); }; });

  ImportOptions importOptions;
  CLI::App* importCommand =
      app.add_subcommand("import",
                         "Make the configuration match a document of export: "
                         "create what is missing, set what differs. The whole "
                         "document is checked first, and the files change "
                         "whole or not at all. Before the files change, the "
                         "configuration as it was is kept as an export document "
                         "in $XDG_STATE_HOME/zol (else ~/.local/state/zol; the "
                         "last 5 imports)");
  importCommand->add_option("file", file, "The document (- for standard input)")->required();
  importCommand->add_flag("--prune", importOptions.prune,
                          "Also delete what the document does not hold");
  importCommand->add_flag(
      "--dry-run", importOptions.dryRun,
      "Print the steps the import would take, one a line (+ create, ~ set, - delete; "
      "--json: as JSON), and change nothing");
  importCommand->callback([&] { command = [&](Context& c) { Import(c, file, importOptions); }; });

  // serve holds its driver session for as long as it runs, with a transaction per request
  // rather than one for the whole command.
  ServeOptions serveOptions;
  bool serve = false;
  CLI::App* serveCommand = app.add_subcommand(
      "serve",
      "Show the configuration as a web page on this machine (127.0.0.1) until stopped: prints "
      "the page's address with a fresh token");
  serveCommand
      ->add_option("--port", serveOptions.port, "The port; 0 (the default) takes a free one")
      ->type_name("N")
      ->check(CLI::Range(0, 65535));
  serveCommand->add_flag("--open", serveOptions.open, "Open the page in the web browser");
  serveCommand->callback([&] { serve = true; });

  // CLI11 takes the arguments as given; on Windows they are made UTF-8 first.
  std::vector<std::string> commandLine = zoltool::Utf8Arguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& argument : commandLine) pointers.push_back(argument.data());
  try {
    app.parse(static_cast<int>(pointers.size()), pointers.data());
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() != 0) {
      Fail(ParseErrorLine(app, e));
      return kExitUsage;
    }
    // The help or version asked for, written as every other answer is.
    std::ostringstream answer;
    app.exit(e, answer);
    return Finished(answer.str());
  }

  try {
    const Configuration configuration = Resolve(location);
    if (serve) return Serve(configuration, serveOptions, ZOL_TOOLS_VERSION);
    Session session(configuration);
    Catalog catalog(session);
    // One transaction for the whole command: what it reads is one state of the files, and what
    // it writes (the values the driver writes back while it reads included) is published once.
    DriverTransaction transaction(session);
    StandardOutput output;
    Context context{catalog, json, location.env, transaction, output};
    command(context);
    transaction.Commit();
    FinishOutput();
    return kExitDone;
  } catch (const UsageError& e) {
    Fail(e.what());
    return kExitUsage;
  } catch (const Refusal& e) {
    Fail(e.Line());
    return kExitRefused;
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const zolcfg::DriverStatus& failed) {
    Fail(zolcfg::Refusal("the driver refused", failed.status, {}, failed.cause).Line());
  } catch (const std::bad_alloc&) {
    Fail("out of memory");
  } catch (const std::exception& e) {
    Fail(e.what());
  }
  return zolcfg::kExitRefused;
}
