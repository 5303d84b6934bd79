#include "driver/nice_description_method.h"

#include <zol/status.h>

#include "params/to_xml_stream.h"

namespace PLUGIN {

int32_t WriteNiceDescription(orv::plinth::StringBase& text) {
  ToXMLStream names;
  names.Add(u"nicename", u"Nice description");
  // Hosts match these texts exactly, so the long name keeps its misspelling.
  names.Add(u"nicenamelong", u"Enter a long nice desription here");
  text = names.ToString();
  return DataCache::Ok;
}

}  // namespace PLUGIN
