// A private folder per test and a test environment that sees it: the environment's TMPDIR is the
// folder's tmp/ and its ZOL_REGISTRY_FILE the folder's registry.reg, while the process's own
// variables stay as they are. The current directory is put back and the folder removed at the end.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "scratch.h"
#include "test_env.h"

namespace zol::test {

class EnvScratch {
 public:
  EnvScratch() : root_(MakeRoot()), tmp_(root_ / "tmp"), cwd_(fs::current_path()) {
    fs::create_directories(tmp_);
    env_.SetVariable("TMPDIR", tmp_.string());
    env_.SetVariable("ZOL_REGISTRY_FILE", (root_ / "registry.reg").string());
  }
  ~EnvScratch() {
    std::error_code ignored;
    fs::current_path(cwd_, ignored);
    fs::remove_all(root_, ignored);
  }
  EnvScratch(const EnvScratch&) = delete;
  EnvScratch& operator=(const EnvScratch&) = delete;

  TestEnv& env() { return env_; }
  const fs::path& root() const { return root_; }
  // The environment's TMPDIR.
  const fs::path& tmp() const { return tmp_; }
  fs::path Write(const std::string& relative, std::string_view bytes) const {
    WriteFile(root_ / relative, bytes);
    return root_ / relative;
  }
  // The registry the environment shows: a 5.00 export (UTF-16LE) of `text`.
  void UseRegistry(std::u16string_view text) const {
    WriteFile(root_ / "registry.reg", Utf16Le(std::u16string(u"Windows Registry Editor Version 5.00\r\n\r\n") +
                                              std::u16string(text)));
  }

 private:
  static fs::path MakeRoot() {
    std::random_device random;
    fs::path root = fs::temp_directory_path() / ("zol-env-" + std::to_string(random()) + std::to_string(random()));
    fs::create_directories(root);
    return fs::canonical(root);
  }
  fs::path root_;
  fs::path tmp_;
  fs::path cwd_;
  TestEnv env_;
};

}  // namespace zol::test
