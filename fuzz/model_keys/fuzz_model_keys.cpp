// Host texts the configuration model reads: initialisation parameters and persistent instance
// keys. The input is UTF-16 code units; the first half configures a model root bound to a
// substitute host model, the second half is looked up as a persistent key. Failures must come
// back as status codes, never as crashes or other exceptions.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include <zol/status.h>
#include <zolhost/app_model.h>

#include "model/configure_model.h"
#include "model/model_binding.h"
#include "model/model_root.h"

namespace {

// Runs `call`, letting only status codes through.
template <class Call>
void Tolerating(Call&& call) {
  try {
    call();
  } catch (DataCache::cErrCodeDa) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text(size / sizeof(char16_t), u'\0');
  std::memcpy(text.data(), data, text.size() * sizeof(char16_t));
  const std::u16string_view all(text);
  const std::u16string_view parameters = all.substr(0, all.size() / 2);
  const std::u16string_view key = all.substr(all.size() / 2);

  zolhost::Model model;
  ModelRoot root;
  Tolerating([&] { DataCache::ConfigureModel(root, parameters); });
  Tolerating([&] { DataCache::BindModel(root, &model); });
  Tolerating([&] { root.GetInstanceByPersistentKey(orv::plinth::StringBase(key)); });
  return 0;
}
