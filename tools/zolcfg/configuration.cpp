#include "configuration.h"

#include <zolhost/strings.h>

#include <cstdlib>
#include <optional>
#include <system_error>

#include "refusal.h"
#include "system.h"

namespace zolcfg {
namespace fs = std::filesystem;

namespace {

constexpr const char* kStoreTypesName = "sources.ini";
constexpr const char* kStoresName = "kvrods.ini";
// The path as UTF-8 text (on Windows, string() would give the ANSI code page's form).
std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string Shown(const fs::path& path) { return "\"" + Utf8(path) + "\""; }

// The default configuration folder, created when missing.
fs::path DefaultFolder() {
  fs::path folder;
  if (const char* dir = std::getenv("ZOL_CONFIG_DIR"); dir != nullptr && *dir != '\0') {
    folder = dir;
  } else if (system::UserFolder user = system::UserConfigFolder(); !user.folder.empty()) {
    folder = std::move(user.folder);
  } else {
    throw Refusal("no configuration folder: ZOL_CONFIG_DIR is not set, " + user.whyNone, 0,
                  "name one with --dir");
  }
  std::error_code error;
  fs::create_directories(folder, error);
  if (error)
    throw Refusal("cannot create the configuration folder " + Shown(folder) + ": " +
                  error.message());
  return fs::absolute(folder);
}

// The folder must exist and let this process list, read and create files in it.
void CheckFolder(const fs::path& folder, const std::string& wayOut) {
  std::error_code error;
  const fs::file_status status = fs::status(folder, error);
  // Tested before the error code, because a missing folder may set that as well and the general
  // message below would then hide the way out.
  if (status.type() == fs::file_type::not_found)
    throw Refusal("the configuration folder " + Shown(folder) + " does not exist", 0, wayOut);
  if (error)
    throw Refusal("cannot look at the configuration folder " + Shown(folder) + ": " +
                  error.message());
  if (status.type() != fs::file_type::directory)
    throw Refusal(Shown(folder) + " is not a folder", 0, wayOut);
  if (std::optional<std::string> reason = system::FolderUnusable(folder))
    throw Refusal("cannot use the configuration folder " + Shown(folder) + ": " + *reason, 0,
                  "it must be readable and writable");
}

// A configuration file the driver will read: its folder must be usable and the file, where it
// exists, readable (the driver reads an unreadable file as empty and would show nothing).
void CheckFile(const fs::path& file) {
  CheckFolder(file.parent_path(), {});
  std::error_code error;
  const fs::file_status status = fs::status(file, error);
  if (status.type() == fs::file_type::not_found) return;
  if (status.type() == fs::file_type::directory)
    throw Refusal(Shown(file) + " is a folder, not a file");
  if (std::optional<std::string> reason = system::FileUnreadable(file))
    throw Refusal("cannot read " + Shown(file) + ": " + *reason);
}

fs::path DefaultDriver() {
  const fs::path folder = system::ThisProgramFolder();
  if (!folder.empty()) {
    for (const fs::path& candidate :
         {folder / system::kDriverFileName,
          folder / ZOLCFG_INSTALLED_DRIVER_DIR / system::kDriverFileName}) {
      std::error_code error;
      if (fs::is_regular_file(candidate, error)) return fs::weakly_canonical(candidate);
    }
  }
  return ZOLCFG_BUILD_DRIVER_PATH;
}

// "X.Y.Z" with decimal numbers; X.Y and X are accepted, the missing parts are 0.
void ParseHostVersion(const std::string& text, Configuration& out) {
  int* parts[] = {&out.major, &out.minor, &out.update};
  out.major = out.minor = out.update = 0;
  std::size_t position = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t end = text.find('.', position);
    // For "1.2" the first round finds the dot at 1 and takes "1"; the second starts at 2, finds no
    // dot and takes the rest, "2". The function then returns with update still 0.
    const std::string part = text.substr(position, end == std::string::npos ? end : end - position);
    // At most six digits means at most 999999, so std::stoi cannot overflow. Signs and blanks are
    // refused, and "1." fails because its second part is empty.
    if (part.empty() || part.size() > 6 ||
        part.find_first_not_of("0123456789") != std::string::npos)
      throw UsageError("--host-version takes MAJOR.MINOR.UPDATE in decimal, not \"" + text + "\"");
    *parts[i] = std::stoi(part);
    if (end == std::string::npos) return;
    position = end + 1;
  }
  throw UsageError("--host-version takes MAJOR.MINOR.UPDATE in decimal, not \"" + text + "\"");
}

// "<tag>text</tag>".
std::u16string Element(std::u16string_view tag, std::u16string_view text) {
  std::u16string element(u"<");
  element.append(tag).append(u">").append(text).append(u"</").append(tag).append(u">");
  return element;
}

// The path as an element: the parameter string has no escaping, so a path holding a tag cannot
// go in.
std::u16string Tagged(std::u16string_view tag, const fs::path& path) {
  const std::string text = Utf8(path);
  if (text.find_first_of("<>") != std::string::npos)
    throw Refusal(
        "the path " + Shown(path) + " holds '<' or '>', which the driver's parameters cannot carry",
        0, "use a path without them");
  const std::optional<std::u16string> wide = zolhost::FromUtf8(text);
  if (!wide) throw Refusal("the path " + Shown(path) + " is not UTF-8");
  return Element(tag, *wide);
}

std::u16string Number(int value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

// Throws Refusal through Tagged when a path cannot be carried. The additional file and the
// environment flag are left out entirely when unset, not written as empty or zero.
std::u16string Configuration::Parameters() const {
  std::u16string text = Tagged(u"store_types", storeTypes) + Tagged(u"stores", stores);
  if (!additional.empty()) text += Tagged(u"additional_store_types", additional);
  text += Tagged(u"binpath", bin);
  text += Element(u"major", Number(major));
  text += Element(u"minor", Number(minor));
  text += Element(u"update", Number(update));
  if (env) text += u"<env>97</env>";
  return text;
}

Configuration Resolve(const LocationOptions& options) {
  Configuration out;
  // Comes first so that a malformed version is reported before a default folder gets created.
  ParseHostVersion(options.hostVersion.empty() ? kDefaultHostVersion : options.hostVersion, out);
  out.env = options.env;

  fs::path folder;
  if (!options.dir.empty()) {
    folder = fs::absolute(options.dir);
    CheckFolder(folder, "create it, or leave out --dir to use the default folder");
  } else if (options.storeTypes.empty() || options.stores.empty()) {
    folder = DefaultFolder();
    CheckFolder(folder, {});
  }
  out.storeTypes =
      options.storeTypes.empty() ? folder / kStoreTypesName : fs::absolute(options.storeTypes);
  out.stores = options.stores.empty() ? folder / kStoresName : fs::absolute(options.stores);
  if (!options.additional.empty()) out.additional = fs::absolute(options.additional);
  for (const fs::path* file : {&out.storeTypes, &out.stores, &out.additional}) {
    if (!file->empty()) CheckFile(*file);
  }

  out.driver = options.driver.empty() ? DefaultDriver() : fs::absolute(options.driver);
  // Needs out.driver, so the driver has to be settled first.
  out.bin = options.bin.empty() ? out.driver.parent_path() : fs::absolute(options.bin);
  return out;
}

}  // namespace zolcfg
