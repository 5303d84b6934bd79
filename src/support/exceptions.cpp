/*
 * Keeps an exception's text either as a pointer to a literal or as a shared composed string, which
 * wins once setMessage has run. Constructors pass text, code and position down to the root; the
 * operating-system classes add the raw error number and derive their code from it on each call.
 */
#include "support/exceptions.h"

#include <cerrno>

#include "platform/error_text.h"

namespace orv::plinth::exception {

Exception::Exception(const char* file, int line) noexcept
    : Exception("unspecified exception", 0xFFFFFFFFu, file, line) {}

Exception::Exception(const char* message, uint32_t code, const char* file, int line) noexcept
    : message_(message), code_(code), file_(file), line_(line) {}

Exception::Exception(std::string_view prefix, std::string_view detail, uint32_t code,
                     const char* file, int line)
    : Exception("", code, file, line) {
  std::string message;
  message.reserve(prefix.size() + detail.size());
  message.append(prefix).append(detail);
  setMessage(message);
}

Exception::~Exception() = default;

const char* Exception::what() const noexcept { return composed_ ? composed_->c_str() : message_; }

uint32_t Exception::code() const noexcept { return code_; }

// Copies the text, so the caller's view need not outlive the call. The allocation can throw, so
// the constructors that reach this are not noexcept.
void Exception::setMessage(std::string_view message) {
  composed_ = std::make_shared<const std::string>(message);
}

}  // namespace orv::plinth::exception

namespace orv::plinth::osdep {

OSException::OSException(int systemError, std::string_view message, const char* file, int line)
    : Exception("Unknown error", 0xFFFFFFFFu, file, line), systemError_(systemError) {
  // An empty text leaves the literal in place, and what() still says "Unknown error".
  if (!message.empty()) setMessage(message);
}

uint32_t OSException::code() const noexcept {
  switch (systemError_) {
    case ENOENT:
      return 0x8ABC700Au;  // as NonexistentException
    case EEXIST:
      return 0x8ABC7009u;  // as ObjectAlreadyExists
    case EACCES:
    case EPERM:
      return 0x8ABC7019u;  // as AccessDenied
    case EINVAL:
      return 0x8ABC700Fu;  // as InvalidArgument
    default:
      return Exception::code();
  }
}

namespace {

// A system text ends at its first carriage return (drops the line end and anything after it).
std::string_view FirstLine(std::string_view text) { return text.substr(0, text.find('\r')); }

}  // namespace

// "No entry\r\n" is cut to "No entry"; without a carriage return, find gives npos and substr keeps
// the whole text.
PosixError::PosixError(int errorNumber, const char* file, int line)
    : OSException(errorNumber, FirstLine(zol::platform::ErrorText(errorNumber)), file, line) {}

}  // namespace orv::plinth::osdep
