// Host texts the configuration model reads: initialisation parameters and persistent instance
// keys. The input is UTF-16 code units; the first half configures a model root bound to a
// substitute host model, the second half is looked up as a persistent key. Failures must come
// back as status codes, never as crashes or other exceptions.
//
// Looking a key up populates the entities, which creates missing configuration files: the three
// file paths are therefore fixed to a private scratch folder ahead of the input (the first element
// of a name wins), so that no input can make the target write anywhere else.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include <zol/status.h>
#include <zolhost/app_model.h>

#include "model/configure_model.h"
#include "model/model_binding.h"
#include "model/model_root.h"
#include "test_env.h"

namespace {

// Runs `call`, letting only status codes through.
template <class Call>
void Tolerating(Call&& call) {
  try {
    call();
  } catch (DataCache::cErrCodeDa) {
  }
}

// The file tags in a folder made for this process, removed when it ends, and an environment that
// sees that folder as its temporary folder and current directory, and no registry.
class Scratch {
 public:
  Scratch() {
    std::random_device random;
    folder_ = std::filesystem::temp_directory_path() /
              ("zol-fuzz-model-keys-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(folder_);
    env_.SetTempFolder(folder_.string());
    env_.SetCurrentDirectory(folder_.string());
    for (const auto& [tag, file] :
         {std::pair{"store_types", "types.ini"}, std::pair{"stores", "stores.ini"},
          std::pair{"additional_store_types", "extra.ini"}}) {
      const std::string element =
          std::string("<") + tag + ">" + (folder_ / file).string() + "</" + tag + ">";
      prefix_.append(element.begin(), element.end());
    }
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  const std::u16string& prefix() const { return prefix_; }
  zol::test::TestEnv& env() { return env_; }

 private:
  std::filesystem::path folder_;
  std::u16string prefix_;
  zol::test::TestEnv env_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text(size / sizeof(char16_t), u'\0');
  std::memcpy(text.data(), data, text.size() * sizeof(char16_t));
  const std::u16string_view all(text);
  const std::u16string_view parameters = all.substr(0, all.size() / 2);
  const std::u16string_view key = all.substr(all.size() / 2);

  static Scratch scratch;
  const std::u16string pinned = scratch.prefix() + std::u16string(parameters);

  zolhost::Model model;
  ModelRoot root(scratch.env());
  Tolerating([&] { DataCache::ConfigureModel(root, pinned); });
  Tolerating([&] { DataCache::BindModel(root, &model); });
  Tolerating([&] { root.GetInstanceByPersistentKey(orv::plinth::StringBase(key)); });
  return 0;
}
