#include "easyplugin/in_stream.h"

#include <bit>

#include <xercesc/util/BinMemInputStream.hpp>
#include <xercesc/util/PlatformUtils.hpp>

namespace EasyPlugin {

// The code units are handed over as they lie in memory, which is little-endian order only here.
static_assert(std::endian::native == std::endian::little, "the document bytes must be UTF-16LE");

InStream::InStream(const orv::plinth::StringBase& text)
    : xercesc::InputSource(u"parse from string", xercesc::XMLPlatformUtils::fgMemoryManager),
      text_(text) {}

xercesc::BinInputStream* InStream::makeStream() const {
  return new xercesc::BinMemInputStream(reinterpret_cast<const XMLByte*>(text_.data()),
                                        static_cast<XMLSize_t>(text_.length()) * sizeof(char16_t),
                                        xercesc::BinMemInputStream::BufOpt_Copy,
                                        xercesc::XMLPlatformUtils::fgMemoryManager);
}

}  // namespace EasyPlugin
