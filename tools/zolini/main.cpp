// zolini: reads and edits INI files through the library's INI engine, for scripts and tests.
// Sections, keys and values are UTF-8 on the command line and on output; a file name is taken as
// the bytes it is, as Linux paths are (on Windows, names are UTF-8 like the other arguments).

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "ini/ini_files.h"
#include "support/utf8.h"

namespace {

using zol::ini::IniFiles;
using zol::ini::ReadStatus;
using zol::ini::Snapshot;
using zol::ini::WriteStatus;
using zol::support::DecodeUtf8;
using zol::support::EncodeUtf8;

// The process's own environment and its engine.
IniFiles& Files() { return IniFiles::Of(zol::platform::Env::Default()); }

constexpr int kDone = 0;
constexpr int kAbsent = 1;
constexpr int kFailed = 2;

struct Command {
  const char* name;
  const char* arguments;
};
constexpr Command kCommands[] = {
    {"get", "FILE SECTION KEY"},        {"sections", "FILE"},
    {"lines", "FILE SECTION"},          {"has-section", "[--exact] FILE NAME"},
    {"set", "FILE SECTION KEY VALUE"},  {"delete-section", "FILE SECTION"},
    {"rename-section", "FILE OLD NEW"},
};

// One line: how to call `command`, or which commands there are.
std::string Usage(const std::string& command) {
  std::string names;
  for (const Command& c : kCommands) {
    if (command == c.name) return "usage: zolini " + command + " " + c.arguments;
    names += names.empty() ? c.name : std::string(", ") + c.name;
  }
  return (command.empty() ? std::string("missing command")
                          : "unknown command \"" + command + "\"") +
         "; commands: " + names;
}

// What --help prints: every command with its arguments, and the exit codes.
std::string Help() {
  std::string help =
      "Usage: zolini COMMAND ARGUMENTS...\n"
      "Reads and edits INI files with the configuration driver's INI engine: names match without\n"
      "regard to case, and an edit keeps every line it does not touch.\n\nCommands:\n";
  for (const Command& c : kCommands)
    help += std::string("  zolini ") + c.name + " " + c.arguments + "\n";
  return help +
         "  zolini --help | --version\n\n"
         "Exit status: 0 done (has-section: the section is there), 1 what was asked for is "
         "missing,\n"
         "2 failure (a message on standard error says which).\n";
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "zolini: %s\n", message.c_str());
  return kFailed;
}

void Print(const std::string& bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }

void PrintLine(std::u16string_view text) { Print(EncodeUtf8(text) + "\n"); }

// A missing file reads as empty; one that cannot be read is an error.
bool Open(const std::string& path, Snapshot& snapshot) {
  snapshot = Files().Load(path);
  return snapshot.status == ReadStatus::Ok || snapshot.status == ReadStatus::Missing;
}

int Report(WriteStatus status, const std::string& path) {
  if (status == WriteStatus::Ok) return kDone;
  return Fail(path + ": " + zol::ini::Describe(status));
}

int Run(const std::vector<std::string>& args) {
  if (args.empty()) return Fail(Usage(""));
  const std::string& command = args[0];
  if (args.size() == 1 && (command == "--help" || command == "-h")) {
    Print(Help());
    return kDone;
  }
  if (args.size() == 1 && command == "--version") {
    Print(zoltool::VersionLine("zolini") + "\n");
    return kDone;
  }
  bool exact = command == "has-section" && args.size() == 4 && args[1] == "--exact";
  const size_t fileArg = exact ? 2 : 1;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i != fileArg && !zol::support::IsUtf8(args[i]))
      return Fail("an argument is not valid UTF-8");
  }
  auto text = [&](size_t i) { return DecodeUtf8(args[i]); };
  auto expect = [&](size_t count) { return args.size() == count + 1; };

  if (command == "set" && expect(4))
    return Report(Files().WriteKey(args[1], text(2), text(3), text(4)), args[1]);
  if (command == "delete-section" && expect(2))
    return Report(Files().DeleteSection(args[1], text(2)), args[1]);
  if (command == "rename-section" && expect(3))
    return Report(Files().RenameSection(args[1], text(2), text(3)), args[1]);

  bool known = (command == "get" && expect(3)) || (command == "sections" && expect(1)) ||
               (command == "lines" && expect(2)) ||
               (command == "has-section" && (exact || expect(2)));
  if (!known) return Fail(Usage(command));
  Snapshot snapshot;
  if (!Open(args[fileArg], snapshot))
    return Fail(args[fileArg] + ": " + zol::ini::Describe(snapshot.status));
  const auto* document = snapshot.document.get();  // null for a missing file

  if (command == "get") {
    auto value = document ? document->Value(text(2), text(3)) : std::nullopt;
    if (!value) return kAbsent;
    PrintLine(*value);
    return kDone;
  }
  if (command == "sections") {
    if (document) {
      for (const auto& name : document->SectionNames()) PrintLine(name);
    }
    return kDone;
  }
  if (command == "lines") {
    auto lines = document ? document->SectionLines(text(2)) : std::nullopt;
    if (!lines) return kAbsent;
    for (const auto& line : *lines) PrintLine(line);
    return kDone;
  }
  // has-section: exact compares code unit by code unit, otherwise names match as the file's own
  // lookups do (simple case folding).
  std::u16string name = text(fileArg + 1);
  if (!document) return kAbsent;
  if (!exact) return document->HasSection(name) ? kDone : kAbsent;
  for (const auto& candidate : document->SectionNames()) {
    if (candidate == name) return kDone;
  }
  return kAbsent;
}

}  // namespace

int main(int argc, char** argv) {
  int status = kFailed;
  try {
    const std::vector<std::string> arguments = zoltool::Utf8Arguments(argc, argv);
    status = Run(
        std::vector<std::string>(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end()));
  } catch (const std::bad_alloc&) {
    return Fail("not enough memory");
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
  if (std::fflush(stdout) != 0) return Fail("cannot write the output");
  return status;
}
