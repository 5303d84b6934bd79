/*
 * Drives the states from the parser's events and turns parse problems into flags or an exception.
 * The top of the stack belongs to the innermost open element; it receives the text and is asked
 * for the state of each child.
 */
#include "easyplugin/sax_handlers.h"

#include <xercesc/sax/SAXException.hpp>

namespace EasyPlugin {

CSAXHandler::CSAXHandler(ISAXState* rootObject) { stack_.push_back(StateRef::Share(rootObject)); }

CSAXHandler::~CSAXHandler() {
  // Innermost first, as the elements would have ended.
  while (!stack_.empty()) stack_.pop_back();
}

void CSAXHandler::startElement(const XMLCh* const name, xercesc::AttributeList& attributes) {
  StateRef child;
  // GetChild already hands over a reference, so it is adopted, not shared. Under a null top
  // nothing is asked and the child stays null.
  if (ISAXState* top = Top()) child = StateRef::Adopt(top->GetChild(name));
  if (child) child->OnStart(attributes);
  // Null is pushed too, so that each end event pops the entry its own start pushed.
  stack_.push_back(std::move(child));
}

void CSAXHandler::characters(const XMLCh* const chars, const XMLSize_t length) {
  if (ISAXState* top = Top()) top->OnCharacters(std::u16string_view(chars, length));
}

void CSAXHandler::endElement(const XMLCh* const) {
  // The object above the root element is never popped: the parser pairs every end with a start.
  if (stack_.size() < 2) return;
  if (ISAXState* top = Top()) top->OnEnd();
  stack_.pop_back();
}

void CSAXErrHandler::warning(const xercesc::SAXParseException&) { warning_ = true; }
void CSAXErrHandler::error(const xercesc::SAXParseException&) { error_ = true; }
void CSAXErrHandler::fatalError(const xercesc::SAXParseException&) { error_ = true; }

void CSAXErrHandler::resetErrors() {
  warning_ = false;
  error_ = false;
}

xercesc::InputSource* RefusingEntityResolver::resolveEntity(const XMLCh* const,
                                                            const XMLCh* const) {
  // ParseFromString catches this exception and answers E_FAIL.
  throw xercesc::SAXException("external entities are not read");
}

}  // namespace EasyPlugin
