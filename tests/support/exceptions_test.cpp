/*
 * Pins down what callers can observe of the exception classes: message, numeric code, base
 * classes, raising position and system error. Messages and codes are compared literally, so
 * changing either in the classes means changing the tables here. The system errors are checked
 * separately, since their text and code depend on the error number passed in.
 */
#include "support/exceptions.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace orv::plinth {
namespace {

using namespace exception;

TEST(Exceptions, FixedMessagesAndCodes) {
  struct Case {
    // A reference keeps the derived object whole, where a value would slice it to Exception. The
    // temporaries in the braces live as long as the array, so the loop may still use them.
    const Exception& e;
    const char* message;
    uint32_t code;
  } cases[] = {
      {Exception(), "unspecified exception", 0xFFFFFFFFu},
      {OutOfRange(), "Out of range", 0x8ABC7007u},
      {OutOfRange2("index"), "Out of range: index", 0x8ABC7007u},
      {BoundExceeded(), "A request was made that would exceed the bounds", 0x8ABC7007u},
      {BoundExceeded2("size"), "A request was made that would exceed the bounds: size",
       0x8ABC7007u},
      {BufferOverflow(), "Buffer overflowed", 0x8ABC7017u},
      {DeserializationError(), "Failed to deserialize", 0x8ABC7014u},
      {InvalidSequence(), "Invalid UTF8 encoding sequence", 0x8ABC7030u},
      {InvalidOperation(), "Invalid operation", 0x8ABC700Eu},
      {InvalidArgument(), "Invalid argument(s)", 0x8ABC700Fu},
      {NonexistentException(), "The object does not exist", 0x8ABC700Au},
      {FileAlreadyExists(), "File already exists", 0x8ABC701Bu},
      {FileWriteFailed(), "Write file operation failed", 0x8ABC7011u},
      {FileReadFailed(), "Read file operation failed", 0x8ABC7012u},
      {AccessDenied("sources.ini"), "Access denied: sources.ini", 0x8ABC7019u},
      {ObjectAlreadyExists(), "Object already exists", 0x8ABC7009u},
      {InvalidLocale(), "Invalid locale", 0x8ABC7024u},
      {osdep::OSException(), "Unknown error", 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_STREQ(c.message, c.e.what());
    EXPECT_EQ(c.code, c.e.code());
  }
}

TEST(Exceptions, DerivedClassesCatchAsTheirBases) {
  // EXPECT_THROW accepts a class derived from the one named, which is what these lines rely on.
  EXPECT_THROW(throw OutOfRange2("x"), OutOfRange);
  EXPECT_THROW(throw BoundExceeded2("x"), BoundExceeded);
  EXPECT_THROW(throw osdep::PosixError(ENOENT), osdep::OSException);
  EXPECT_THROW(throw InvalidLocale(), Exception);
  EXPECT_THROW(throw osdep::OSException(), std::exception);
}

TEST(Exceptions, CarryTheRaisingPosition) {
  // The exception must be constructed on the very next line; anything put between the two makes
  // the expected number wrong.
  const int line = __LINE__ + 1;
  const OutOfRange2 e("detail");
  EXPECT_EQ(line, e.line());
  EXPECT_NE(nullptr, std::strstr(e.file(), "exceptions_test.cpp"));
}

TEST(Exceptions, MessageOutlivesTheDetailText) {
  std::string detail = "name";
  AccessDenied original(detail);
  // Changing the source text after construction shows that the exception holds its own message,
  // and the copy carries it too.
  detail = "changed";
  const AccessDenied copy = original;
  EXPECT_STREQ("Access denied: name", copy.what());
  EXPECT_STREQ("Access denied: name", original.what());
}

TEST(OSExceptions, CarryTheSystemError) {
  const osdep::OSException withText(42, "converter failed");
  EXPECT_STREQ("converter failed", withText.what());
  EXPECT_EQ(42, withText.systemError());
  // An empty text counts as none and gives the default message, the same as the default
  // constructor.
  const osdep::OSException empty(7, "");
  EXPECT_STREQ("Unknown error", empty.what());
}

TEST(OSExceptions, PosixErrorTakesTheRuntimeText) {
  const osdep::PosixError e(ENOENT);
  EXPECT_STREQ("No such file or directory", e.what());
  EXPECT_EQ(ENOENT, e.systemError());
  // The message must be a single line, without a trailing line break.
  EXPECT_EQ(nullptr, std::strpbrk(e.what(), "\r\n"));

  // A number outside the usual errno values must still give some text, with the unspecified code.
  const osdep::PosixError unknown(999999);
  EXPECT_NE(std::string(), unknown.what());
  EXPECT_EQ(0xFFFFFFFFu, unknown.code());
}

TEST(OSExceptions, PortableCodes) {
  // Errors map to the codes of the matching exceptions above: ENOENT to that of
  // NonexistentException, EEXIST to ObjectAlreadyExists and not FileAlreadyExists, EACCES and
  // EPERM both to AccessDenied. EIO has no match and gets the unspecified code.
  struct Case {
    int error;
    uint32_t code;
  } cases[] = {
      {ENOENT, 0x8ABC700Au}, {EEXIST, 0x8ABC7009u}, {EACCES, 0x8ABC7019u},
      {EPERM, 0x8ABC7019u},  {EINVAL, 0x8ABC700Fu}, {EIO, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) EXPECT_EQ(c.code, osdep::PosixError(c.error).code()) << c.error;
}

}  // namespace
}  // namespace orv::plinth
