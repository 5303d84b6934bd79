// The receiver of the values a parameterization document holds.
#pragma once

#include <cstdint>
#include <vector>

#include "easyplugin/template_param_rec.h"
#include "support/string_base.h"
#include "values/time_stamp.h"

namespace EasyPlugin {

// Called by the document reader as it meets each value, in document order. Every reference points
// into the reader's own objects and is valid only during the call: copy what you keep. The order
// of the virtual functions is fixed; there is no virtual destructor (a client is never deleted
// through this interface).
class IParamSettingsClient {
 public:
  // A `lastexporttime` element ended; the time it holds.
  virtual void SetLastExportTime(const DataCache::TimeStampDa& time) = 0;
  // The root element started with a `version` attribute; its text.
  virtual void SetVersion(const orv::plinth::StringBase& version) = 0;
  // An `easypluginname` element ended; all text collected for it so far.
  virtual void SetEasyPluginName(const orv::plinth::StringBase& name) = 0;
  // A piece of text of a `programlanguage` element: its language code (0 VBScript, 1 Graphon,
  // 2 JavaScript, 3 Wizard).
  virtual void SetProgramLanguage(int32_t code) = 0;
  // A `programfilename` element ended; all text collected for it so far.
  virtual void SetProgramFileName(const orv::plinth::StringBase& fileName) = 0;
  // A `templateparameters` element ended; every parameter read so far, in document order.
  virtual void SetTemplateParameters(const std::vector<TemplateParamRec>& parameters) = 0;
  // The root element ended.
  virtual void OnDocumentEnd() = 0;

 protected:
  ~IParamSettingsClient() = default;
};

}  // namespace EasyPlugin
