#include "easyplugin/parse_from_string.h"

#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>

#include "easyplugin/in_stream.h"
#include "easyplugin/sax_handlers.h"

namespace EasyPlugin {

HRESULT ParseFromString(const orv::plinth::StringBase& text, std::u16string_view rootName,
                        ISAXState* rootState) {
  HRESULT result = E_FAIL;
  const StateRef rootObject = MakeState<ISAXStateRootImpl>(rootName, rootState);
  try {
    // Declared before the parser so that the parser, which points to them, goes first.
    InStream source(text);
    CSAXHandler handler(rootObject.get());
    CSAXErrHandler errors;
    RefusingEntityResolver refuser;
    xercesc::SecurityManager limits;
    limits.setEntityExpansionLimit(kEntityExpansionLimit);

    xercesc::SAXParser parser(nullptr, xercesc::XMLPlatformUtils::fgMemoryManager, nullptr);
    parser.setValidationScheme(xercesc::SAXParser::Val_Auto);
    parser.setDocumentHandler(&handler);
    parser.setDoNamespaces(false);
    parser.setDoSchema(false);
    parser.setValidationSchemaFullChecking(false);
    parser.setErrorHandler(&errors);
    // The document is outside input: nothing it names may be opened.
    parser.setDisableDefaultEntityResolution(true);
    parser.setEntityResolver(&refuser);
    parser.setSecurityManager(&limits);

    parser.parse(source);
    if (!errors.HasErrors()) result = S_OK;
  } catch (const xercesc::SAXException&) {
    // The result stays E_FAIL.
  } catch (const xercesc::XMLException&) {
    // The result stays E_FAIL.
  }
  return result;
}

}  // namespace EasyPlugin
