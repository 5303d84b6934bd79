// Counts the elements of an XML document held in memory with Xerces-C's SAX parser.
#pragma once

#include <cstddef>
#include <string>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>

namespace probe {

class CountingHandler : public xercesc::HandlerBase {
 public:
  void startElement(const XMLCh* const, xercesc::AttributeList&) override { ++elements; }
  void characters(const XMLCh* const chars, const XMLSize_t length) override {
    text.append(chars, length);
  }
  void fatalError(const xercesc::SAXParseException&) override { failed = true; }
  void error(const xercesc::SAXParseException&) override { failed = true; }

  int elements = 0;
  bool failed = false;
  std::u16string text;
};

// Parses `size` bytes at `xml` into `handler`; the XML platform must be initialised.
inline void Parse(const char* xml, std::size_t size, CountingHandler& handler) {
  xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml), size, "probe");
  xercesc::SAXParser parser;
  parser.setDocumentHandler(&handler);
  parser.setErrorHandler(&handler);
  parser.parse(source);
}

}  // namespace probe
