// A document held in memory as UTF-16 text, handed to the parser as bytes.
#pragma once

#include <xercesc/sax/InputSource.hpp>

#include "support/string_base.h"

namespace EasyPlugin {

// An input source over its own copy of the text, named "parse from string". The parser sees the
// code units as little-endian bytes without a byte-order mark and without a terminator, so it
// recognises UTF-16 only from an XML declaration at the very start.
class InStream : public xercesc::InputSource {
 public:
  explicit InStream(const orv::plinth::StringBase& text);
  // A new stream over a copy of the text's bytes; the caller owns it.
  xercesc::BinInputStream* makeStream() const override;

 private:
  orv::plinth::StringBase text_;
};

}  // namespace EasyPlugin
