// Boundary strings (zol::WideString) as the substitute host makes and reads them: buffers from the
// task allocator (zol/task_memory.h), always zero-terminated, exactly as the driver expects of a
// host.
#pragma once

#include <zol/wide_string.h>
#include <zolhost/api.h>

#include <optional>
#include <string>
#include <string_view>

namespace zolhost {

// A new string holding `text` in a buffer from TaskAlloc; throws std::bad_alloc when memory is
// short.
ZOLHOST_API zol::WideString MakeString(std::u16string_view text);
// Replaces the text of a constructed string (buffer grown with TaskRealloc, or made when null).
ZOLHOST_API void AssignString(zol::WideString& s, std::u16string_view text);
// Frees the buffer and leaves all three pointers null.
ZOLHOST_API void FreeString(zol::WideString& s) noexcept;
// The text; empty for a string without a buffer.
ZOLHOST_API std::u16string_view View(const zol::WideString& s) noexcept;
// The text as UTF-8 (for messages and printing; lone surrogates become U+FFFD).
ZOLHOST_API std::string ToUtf8(std::u16string_view text);
// UTF-8 text (a command line, a JSON document) as UTF-16; nothing when it is not well-formed
// UTF-8 (overlong forms, surrogates and code points beyond U+10FFFF included).
ZOLHOST_API std::optional<std::u16string> FromUtf8(std::string_view text);
// ASCII letters compared without regard to case, everything else exactly.
ZOLHOST_API bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) noexcept;

// A string the host owns: freed when it goes out of scope.
class ZOLHOST_API OwnedString {
 public:
  explicit OwnedString(std::u16string_view text = {}) : s_(MakeString(text)) {}
  // Takes over a string someone else constructed (for example one returned by value).
  static OwnedString Adopt(zol::WideString s) noexcept;
  OwnedString(const OwnedString&) = delete;
  OwnedString& operator=(const OwnedString&) = delete;
  OwnedString(OwnedString&& other) noexcept;
  OwnedString& operator=(OwnedString&& other) noexcept;
  ~OwnedString() { FreeString(s_); }

  zol::WideString* get() noexcept { return &s_; }
  const zol::WideString* get() const noexcept { return &s_; }
  std::u16string_view view() const noexcept { return View(s_); }
  std::string utf8() const { return ToUtf8(view()); }

 private:
  struct Empty {};
  explicit OwnedString(Empty) noexcept : s_{nullptr, nullptr, nullptr} {}
  zol::WideString s_;
};

}  // namespace zolhost
