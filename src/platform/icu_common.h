// The few functions of ICU's common library that the platform layer calls, reached through a
// table that loads the library on first use. Names and text that are plain ASCII are handled
// without ICU, so a program that only meets ASCII never loads it and starts faster.
#pragma once

#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace zol::platform {

struct IcuCommon {
  decltype(&u_foldCase) foldCase;
  decltype(&u_strFromUTF8) fromUtf8;
  decltype(&u_strFromUTF8WithSub) fromUtf8WithSub;
  decltype(&u_strToUTF8WithSub) toUtf8WithSub;
};

// The functions of the ICU version the program was built with, loaded once (safe from several
// threads). A missing ICU library is a broken installation: the process ends with a message.
const IcuCommon& Icu();

}  // namespace zol::platform
