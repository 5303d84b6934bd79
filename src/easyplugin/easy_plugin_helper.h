// What a store type needs to know from its easy-plugin parameterization.
#pragma once

#include <cstdint>
#include <vector>

#include "easyplugin/param_settings_client.h"
#include "support/string_base.h"
#include "values/time_stamp.h"

namespace EasyPlugin {

// Keeps the program file name and the last export time of the parameterization document last
// loaded, and answers from them. Values are never reset: a document without one of them leaves
// the earlier value in place. The first Load that reads a document sets the XML platform up
// (LibraryXmlPlatform), when nothing else has.
class EasyPluginHepler : public IParamSettingsClient {
 public:
  EasyPluginHepler() = default;

  // Reads `text` unless it equals (exactly) the text of the last successful load. After a failed
  // read the VBCrypt flag is cleared and the text is not remembered, so it is read again next time;
  // values the failed read reported remain. Never fails.
  void Load(const orv::plinth::StringBase& text);
  // Whether the program file name had the extension ".vby" (any letter case) at the last
  // successful load.
  bool IsVBCrypt() const noexcept { return vbCrypt_; }
  // The program file name (empty until a document reports one).
  orv::plinth::StringBase GetProgramFileName() const { return programFileName_; }
  // The last export time as "dd.mm.yyyy hh:nn:ss", or empty when no document reported one.
  orv::plinth::StringBase GetLastExportTimeText() const;

  void SetLastExportTime(const DataCache::TimeStampDa& time) override;
  void SetVersion(const orv::plinth::StringBase&) override {}
  void SetEasyPluginName(const orv::plinth::StringBase&) override {}
  void SetProgramLanguage(int32_t) override {}
  void SetProgramFileName(const orv::plinth::StringBase& fileName) override {
    programFileName_ = fileName;
  }
  void SetTemplateParameters(const std::vector<TemplateParamRec>&) override {}
  void OnDocumentEnd() override {}

 private:
  orv::plinth::StringBase programFileName_;
  bool vbCrypt_ = false;
  DataCache::TimeStampDa lastExportTime_;
  bool timePresent_ = false;
  orv::plinth::StringBase loadedText_;
};

}  // namespace EasyPlugin
