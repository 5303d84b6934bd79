// zolcfg: shows and changes the configuration that the configuration driver serves, by loading
// the driver library and driving it through its exports as a host does.
//
// Exit status: 0 done; 1 the driver refused, what the command names does not exist, or the answer
// could not be written; 2 the command line is not a valid command. A refusal prints one line on
// standard error.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <functional>
#include <iostream>
#include <new>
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
#include "session.h"
#include "transfer.h"

namespace {

using namespace zolcfg;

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

  std::function<void(Context&)> command;
  const char* kinds = "storetype, store, filter or manager";

  std::string what;
  std::optional<std::string> listedStoreType;
  CLI::App* list = app.add_subcommand(
      "list", "List the store types, the stores or the file filters (of one store type)");
  list->add_option("what", what, "storetypes, stores or filters")
      ->required()
      ->check(CLI::IsMember({"storetypes", "stores", "filters"}));
  list->add_option("storetype", listedStoreType, "Only the file filters of this store type");
  list->callback([&] { command = [&](Context& c) { List(c, what, listedStoreType); }; });

  std::string kind;
  std::vector<std::string> arguments;
  CLI::App* show = app.add_subcommand(
      "show", "Every attribute of a store type, a store or the data store manager");
  show->add_option("kind", kind, "storetype, store or manager")
      ->required()
      ->check(CLI::IsMember({"storetype", "store", "manager"}));
  show->add_option("name", arguments, "The store type's or store's name");
  show->callback([&] { command = [&](Context& c) { Show(c, ParseKind(kind), arguments); }; });

  CLI::App* get =
      app.add_subcommand("get",
                         "One attribute: get storetype|store NAME ATTRIBUTE, get filter STORETYPE "
                         "EXTENSION ATTRIBUTE, get manager ATTRIBUTE");
  get->add_option("kind", kind, kinds)->required();
  get->add_option("arguments", arguments, "The instance's name, then the attribute")->required();
  get->callback([&] { command = [&](Context& c) { Get(c, ParseKind(kind), arguments); }; });

  CLI::App* set =
      app.add_subcommand("set", "Change one attribute: set storetype|store NAME ATTRIBUTE VALUE");
  set->add_option("kind", kind, kinds)->required();
  set->add_option("arguments", arguments, "The instance's name, the attribute and the value")
      ->required();
  set->callback([&] { command = [&](Context& c) { Set(c, ParseKind(kind), arguments); }; });

  CreateOptions createOptions;
  CLI::App* create = app.add_subcommand(
      "create",
      "create storetype NAME --plugin FILE [ATTRIBUTE=VALUE...], create store NAME --type "
      "STORETYPE "
      "[--parameter TEXT], create filter STORETYPE EXTENSION DESCRIPTION [--user]");
  create->add_option("kind", kind, "storetype, store or filter")
      ->required()
      ->check(CLI::IsMember({"storetype", "store", "filter"}));
  create->add_option("arguments", arguments, "Name and values")->required();
  create->add_option("--plugin", createOptions.plugin, "The new store type's plug-in module")
      ->type_name("FILE");
  create->add_option("--type", createOptions.type, "The new store's store type")
      ->type_name("STORETYPE");
  create->add_option("--parameter", createOptions.parameter, "The new store's parameter text")
      ->type_name("TEXT");
  create->add_flag("--user", createOptions.user, "The new file filter is user-defined");
  create->callback(
      [&] { command = [&](Context& c) { Create(c, ParseKind(kind), arguments, createOptions); }; });

  CLI::App* remove = app.add_subcommand(
      "delete",
      "delete storetype NAME, delete store NAME, delete filter STORETYPE EXTENSION [DESCRIPTION]");
  remove->add_option("kind", kind, "storetype, store or filter")
      ->required()
      ->check(CLI::IsMember({"storetype", "store", "filter"}));
  remove->add_option("arguments", arguments, "What to delete")->required();
  remove->callback([&] { command = [&](Context& c) { Delete(c, ParseKind(kind), arguments); }; });

  std::string oldName, newName;
  CLI::App* rename = app.add_subcommand("rename", "Rename a store type or a store");
  rename->add_option("kind", kind, "storetype or store")
      ->required()
      ->check(CLI::IsMember({"storetype", "store"}));
  rename->add_option("old", oldName, "The current name")->required();
  rename->add_option("new", newName, "The new name")->required();
  rename->callback(
      [&] { command = [&](Context& c) { Rename(c, ParseKind(kind), oldName, newName); }; });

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
  CLI::App* importCommand = app.add_subcommand("import",
                                               "Make the configuration match a document of export: "
                                               "create what is missing, set what differs. The whole "
                                               "document is checked first, and the files change "
                                               "whole or not at all. Before the files change, the "
                                               "configuration as it was is kept as an export document "
                                               "in $XDG_STATE_HOME/zol (else ~/.local/state/zol; the "
                                               "last 5 imports)");
  importCommand->add_option("file", file, "The document (- for standard input)")->required();
  importCommand->add_flag("--prune", importOptions.prune, "Also delete what the document does not hold");
  importCommand->add_flag("--dry-run", importOptions.dryRun,
                          "Print the steps the import would take, one a line (+ create, ~ set, - delete; "
                          "--json: as JSON), and change nothing");
  importCommand->callback([&] { command = [&](Context& c) { Import(c, file, importOptions); }; });

  // CLI11 takes the arguments as given; on Windows they are made UTF-8 first.
  std::vector<std::string> commandLine = zoltool::Utf8Arguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& argument : commandLine) pointers.push_back(argument.data());
  try {
    app.parse(static_cast<int>(pointers.size()), pointers.data());
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() != 0) {
      Fail(std::string(e.what()) + "; zolcfg --help shows the usage");
      return kExitUsage;
    }
    // The help or version asked for, written as every other answer is.
    std::ostringstream answer;
    app.exit(e, answer);
    return Finished(answer.str());
  }

  try {
    const Configuration configuration = Resolve(location);
    Session session(configuration);
    Catalog catalog(session);
    // One transaction for the whole command: what it reads is one state of the files, and what
    // it writes (the values the driver writes back while it reads included) is published once.
    DriverTransaction transaction(session);
    Context context{catalog, json, location.env, transaction};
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
