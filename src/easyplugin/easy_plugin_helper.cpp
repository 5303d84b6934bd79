#include "easyplugin/easy_plugin_helper.h"

#include <cstring>
#include <string_view>

#include "easyplugin/date_pattern.h"
#include "easyplugin/read_parameterization.h"
#include "easyplugin/xml_platform_guard.h"
#include "support/compare.h"

namespace EasyPlugin {
namespace {

// The extension of a path, dot included, or empty: the last "." counts only when it follows the
// first ":" and the last "\" or "/" (each where there is one).
std::u16string_view ExtensionOf(std::u16string_view path) {
  const size_t dot = path.rfind(u'.');
  if (dot == std::u16string_view::npos) return {};
  const size_t colon = path.find(u':');
  const size_t slash = path.find_last_of(u"\\/");
  if (colon != std::u16string_view::npos && dot < colon) return {};
  if (slash != std::u16string_view::npos && dot < slash) return {};
  return path.substr(dot);
}

// Exact equality of two texts, compared as whole blocks of code units.
bool SameCodeUnits(const orv::plinth::StringBase& a, const orv::plinth::StringBase& b) {
  return a.length() == b.length() &&
         std::memcmp(a.data(), b.data(), size_t{a.length()} * sizeof(char16_t)) == 0;
}

}  // namespace

void EasyPluginHepler::Load(const orv::plinth::StringBase& text) {
  if (SameCodeUnits(text, loadedText_)) return;
  LibraryXmlPlatform().Initialize();
  if (ReadParameterization(text, *this) < 0) {
    vbCrypt_ = false;
    return;
  }
  vbCrypt_ = orv::plinth::EqualsNoCase(ExtensionOf(programFileName_.view()), u".vby");
  loadedText_ = text;
}

orv::plinth::StringBase EasyPluginHepler::GetLastExportTimeText() const {
  if (!timePresent_) return {};
  static const DatePattern kPattern("dd.mm.yyyy hh:nn:ss");
  return orv::plinth::StringBase(kPattern.Format(lastExportTime_.ToTm()).c_str());
}

void EasyPluginHepler::SetLastExportTime(const DataCache::TimeStampDa& time) {
  lastExportTime_ = time;
  timePresent_ = true;
}

}  // namespace EasyPlugin
