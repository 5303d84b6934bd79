// The one export of probe_parser.dll.
#include "probe_count.h"

// Returns the number of elements of the `size` bytes of XML at `xml`, or -1 when it is not
// well-formed.
extern "C" int ProbeCountElements(const char* xml, unsigned size) {
  xercesc::XMLPlatformUtils::Initialize();
  int result;
  {
    probe::CountingHandler handler;
    probe::Parse(xml, size, handler);
    result = handler.failed ? -1 : handler.elements;
  }
  xercesc::XMLPlatformUtils::Terminate();
  return result;
}
