// The library's exception hierarchy: fixed messages and codes, each raised with its source
// position.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

namespace orv::plinth::exception {

// Root of the library's exceptions. Every exception remembers the source file and line where it
// was raised; the defaults take the caller's position, so `throw OutOfRange();` is enough. Copies
// never throw (a composed message is shared, not copied).
class Exception : public std::exception {
 public:
  explicit Exception(const char* file = __builtin_FILE(), int line = __builtin_LINE()) noexcept;
  ~Exception() override;
  // The fixed message of the class, with its detail text where the class has one.
  const char* what() const noexcept override;
  // The library's error code of the class (0xFFFFFFFF for this root).
  virtual uint32_t code() const noexcept;

  // Where the exception was raised.
  const char* file() const noexcept { return file_; }
  int line() const noexcept { return line_; }

 protected:
  // `message` must outlive the exception (a string literal).
  Exception(const char* message, uint32_t code, const char* file, int line) noexcept;
  // Message = prefix followed by detail.
  Exception(std::string_view prefix, std::string_view detail, uint32_t code, const char* file,
            int line);
  // Replaces the message (used by the operating-system exceptions once the text is known).
  void setMessage(std::string_view message);

 private:
  const char* message_;
  std::shared_ptr<const std::string> composed_;
  uint32_t code_;
  const char* file_;
  int line_;
};

// Declares a class with a fixed message and code.
#define ORV_PLINTH_FIXED_EXCEPTION(Name, Base, Message, Code)                                \
  class Name : public Base {                                                                 \
   public:                                                                                   \
    explicit Name(const char* file = __builtin_FILE(), int line = __builtin_LINE()) noexcept \
        : Base(Message, Code, file, line) {}                                                 \
                                                                                             \
   protected:                                                                                \
    using Base::Base;                                                                        \
  };

// Declares a class whose message is a fixed prefix followed by a detail text.
#define ORV_PLINTH_DETAIL_EXCEPTION(Name, Base, Prefix, Code)                   \
  class Name : public Base {                                                    \
   public:                                                                      \
    explicit Name(std::string_view detail, const char* file = __builtin_FILE(), \
                  int line = __builtin_LINE())                                  \
        : Base(Prefix, detail, Code, file, line) {}                             \
  };

ORV_PLINTH_FIXED_EXCEPTION(OutOfRange, Exception, "Out of range", 0x8ABC7007u)
ORV_PLINTH_DETAIL_EXCEPTION(OutOfRange2, OutOfRange, "Out of range: ", 0x8ABC7007u)
ORV_PLINTH_FIXED_EXCEPTION(BoundExceeded, Exception,
                           "A request was made that would exceed the bounds", 0x8ABC7007u)
ORV_PLINTH_DETAIL_EXCEPTION(BoundExceeded2, BoundExceeded,
                            "A request was made that would exceed the bounds: ", 0x8ABC7007u)
ORV_PLINTH_FIXED_EXCEPTION(BufferOverflow, Exception, "Buffer overflowed", 0x8ABC7017u)
ORV_PLINTH_FIXED_EXCEPTION(DeserializationError, Exception, "Failed to deserialize", 0x8ABC7014u)
ORV_PLINTH_FIXED_EXCEPTION(InvalidSequence, Exception, "Invalid UTF8 encoding sequence",
                           0x8ABC7030u)
ORV_PLINTH_FIXED_EXCEPTION(InvalidOperation, Exception, "Invalid operation", 0x8ABC700Eu)
ORV_PLINTH_FIXED_EXCEPTION(InvalidArgument, Exception, "Invalid argument(s)", 0x8ABC700Fu)
ORV_PLINTH_FIXED_EXCEPTION(NonexistentException, Exception, "The object does not exist",
                           0x8ABC700Au)
ORV_PLINTH_FIXED_EXCEPTION(FileAlreadyExists, Exception, "File already exists", 0x8ABC701Bu)
ORV_PLINTH_FIXED_EXCEPTION(FileWriteFailed, Exception, "Write file operation failed", 0x8ABC7011u)
ORV_PLINTH_FIXED_EXCEPTION(FileReadFailed, Exception, "Read file operation failed", 0x8ABC7012u)
// The detail is the name of the object that could not be accessed.
ORV_PLINTH_DETAIL_EXCEPTION(AccessDenied, Exception, "Access denied: ", 0x8ABC7019u)
ORV_PLINTH_FIXED_EXCEPTION(ObjectAlreadyExists, Exception, "Object already exists", 0x8ABC7009u)
ORV_PLINTH_FIXED_EXCEPTION(InvalidLocale, Exception, "Invalid locale", 0x8ABC7024u)

#undef ORV_PLINTH_FIXED_EXCEPTION
#undef ORV_PLINTH_DETAIL_EXCEPTION

}  // namespace orv::plinth::exception

namespace orv::plinth::osdep {

// A failure reported by the operating system (or a system library), carrying its raw error
// number. The message is "Unknown error" unless a non-empty text is given.
class OSException : public exception::Exception {
 public:
  explicit OSException(int systemError = 0, std::string_view message = {},
                       const char* file = __builtin_FILE(), int line = __builtin_LINE());
  // A portable number for the system error: the library code of the matching exception class
  // where there is one (missing object, existing object, access denied, invalid argument),
  // otherwise 0xFFFFFFFF.
  uint32_t code() const noexcept override;
  // The raw system error number given at construction.
  virtual int systemError() const noexcept { return systemError_; }

 private:
  int systemError_;
};

// A failure given as a C runtime error number (errno); the message is the runtime's text for it,
// cut before the first carriage return.
class PosixError : public OSException {
 public:
  explicit PosixError(int errorNumber, const char* file = __builtin_FILE(),
                      int line = __builtin_LINE());
};

}  // namespace orv::plinth::osdep
