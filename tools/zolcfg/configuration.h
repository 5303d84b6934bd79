// Where the configuration is and how the driver is started: the files, the plug-in folder, the
// host version and the environment flag, from the command line and the environment.
#pragma once

#include <filesystem>
#include <string>

namespace zolcfg {

// The location options as the command line gave them (empty when not given).
struct LocationOptions {
  std::string dir;
  std::string storeTypes;
  std::string stores;
  std::string additional;
  std::string bin;
  std::string hostVersion;
  std::string driver;
  bool env = false;
};

// Everything the driver session needs, every path absolute.
struct Configuration {
  std::filesystem::path storeTypes;
  std::filesystem::path stores;
  std::filesystem::path additional;  // empty: none
  std::filesystem::path bin;
  std::filesystem::path driver;
  int major = 1, minor = 1, update = 0;
  bool env = false;

  // The initialisation parameters as the driver takes them.
  std::u16string Parameters() const;
};

// The host version used when none is given: one that shows every store type.
inline constexpr const char* kDefaultHostVersion = "1.1.0";

// Resolves the options. The store-types file is DIR/sources.ini and the stores file
// DIR/kvrods.ini, where DIR is --dir, else $ZOL_CONFIG_DIR, else $XDG_CONFIG_HOME/zol, else
// ~/.config/zol; a default folder is created when missing, a folder named by --dir must exist.
// --store-types and --stores name files directly. The driver is --driver, else the library beside
// this program or in the installation's library folder, else the one of the build tree; the bin
// folder is --bin, else the driver's folder. Throws Refusal for a folder that is missing or cannot
// be read or written, a file that cannot be read, a path the parameters cannot carry; UsageError
// for a malformed host version.
Configuration Resolve(const LocationOptions& options);

}  // namespace zolcfg
