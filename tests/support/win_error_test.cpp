/*
 * Checks how a Windows error code becomes an exception, with its message and the project's own
 * error code.
 */
#include "support/win_error.h"

#include <windows.h>

#include <string>

#include <gtest/gtest.h>

namespace orv::plinth::osdep {
namespace {

TEST(WinError, CarriesTheCodeAndTheSystemsFirstLine) {
  const WinError error(ERROR_ACCESS_DENIED);
  EXPECT_EQ(ERROR_ACCESS_DENIED, error.systemError());
  const std::string message = error.what();
  EXPECT_NE("Unknown error", message);
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(std::string::npos, message.find_first_of("\r\n")) << message;
  EXPECT_EQ(exception::AccessDenied("x").code(), error.code());
  // A missing path maps to the same code as the exception for things that do not exist.
  EXPECT_EQ(exception::NonexistentException().code(), WinError(ERROR_PATH_NOT_FOUND).code());
}

TEST(WinError, UnknownCodeKeepsTheDefaultMessage) {
  // Bit 29 marks application-defined codes, for which Windows has no text.
  const WinError error(0x2000FFFFu);
  EXPECT_STREQ("Unknown error", error.what());
  EXPECT_EQ(0xFFFFFFFFu, error.code());
}

}  // namespace
}  // namespace orv::plinth::osdep
