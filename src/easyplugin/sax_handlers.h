// The parser callbacks of the document reader: element events, errors and external entities.
#pragma once

#include <vector>

#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/HandlerBase.hpp>

#include "easyplugin/sax_state.h"

namespace EasyPlugin {

// Walks a stack of states as elements open and close. The stack starts with the object above the
// root element; an element without a state is pushed as null, so its whole subtree is ignored.
// Only the three element events are handled; every other callback keeps the library's default.
class CSAXHandler : public xercesc::HandlerBase {
 public:
  // Keeps a reference of its own on `rootObject`.
  explicit CSAXHandler(ISAXState* rootObject);
  // Releases every state still on the stack (the elements that never ended among them).
  ~CSAXHandler() override;
  CSAXHandler(const CSAXHandler&) = delete;
  CSAXHandler& operator=(const CSAXHandler&) = delete;

  void startElement(const XMLCh* const name, xercesc::AttributeList& attributes) override;
  void characters(const XMLCh* const chars, const XMLSize_t length) override;
  void endElement(const XMLCh* const name) override;

 private:
  ISAXState* Top() const noexcept { return stack_.back().get(); }
  std::vector<StateRef> stack_;
};

// Notes whether the parser reported warnings and whether it reported errors.
class CSAXErrHandler : public xercesc::ErrorHandler {
 public:
  void warning(const xercesc::SAXParseException& exc) override;
  void error(const xercesc::SAXParseException& exc) override;
  void fatalError(const xercesc::SAXParseException& exc) override;
  void resetErrors() override;

  bool HasWarnings() const noexcept { return warning_; }
  bool HasErrors() const noexcept { return error_; }

 private:
  bool warning_ = false;
  bool error_ = false;
};

// Refuses every external DTD and external entity a document names by throwing a SAXException,
// which ends the parse: the reader never opens a file or a network location named by its input.
class RefusingEntityResolver : public xercesc::EntityResolver {
 public:
  xercesc::InputSource* resolveEntity(const XMLCh* const publicId,
                                      const XMLCh* const systemId) override;
};

}  // namespace EasyPlugin
