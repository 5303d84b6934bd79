/*
 * Splits a reference into a path and an optional resource part, then turns it into the path of a
 * usable file. The path goes through the plug-in file search first; the resource part matters only
 * when the file found lacks the wanted extension. A copied-out file belongs to the caller's
 * `tempFile`, so the answered path names an existing file only while that object holds it.
 */
#include "sources/resource_reference.h"

#include "support/decimal_text.h"
#include "sources/plugin_files.h"
#include "support/compare.h"

namespace PlgCfg {

using zol::support::LeadingDecimal;
using zol::support::LeadingInt32;

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

void SkipBlanks(std::u16string_view& text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
}

// The text from the last "." after the last "/" or "\", the "." included; empty without one.
std::u16string_view ExtensionOf(std::u16string_view path) {
  size_t separator = path.find_last_of(u"/\\");
  size_t dot = path.rfind(u'.');
  // A dot before the last separator belongs to a folder: "C:\a.b\icon" has no extension, while
  // "C:\a.b\icon.ico" gives ".ico".
  if (dot == std::u16string_view::npos ||
      (separator != std::u16string_view::npos && dot < separator))
    return {};
  return path.substr(dot);
}

}  // namespace

ResourceReference ParseResourceReference(std::u16string_view reference) {
  ResourceReference parsed;
  while (!reference.empty() && (IsBlank(reference.front()) || reference.front() == u'"'))
    reference.remove_prefix(1);
  size_t quote = reference.find(u'"');
  // Without a closing quote, `quote` is npos and the substring takes all the remaining text.
  parsed.path = StringBase(reference.substr(0, quote));
  if (quote == std::u16string_view::npos) return parsed;
  std::u16string_view rest = reference.substr(quote + 1);
  SkipBlanks(rest);
  size_t typeEnd = 0;
  while (typeEnd < rest.size() && !IsBlank(rest[typeEnd])) ++typeEnd;
  if (typeEnd == 0) return parsed;
  std::u16string_view type = rest.substr(0, typeEnd);
  // For `"ombra.dll" initfile 109` the type is "initfile" and this text is " 109", its blank
  // included; it is empty when nothing follows the type.
  std::u16string_view numberText = rest.substr(typeEnd);
  if (!LeadingDecimal(numberText)) return parsed;
  parsed.resource = ResourceReference::Part{StringBase(type), LeadingInt32(numberText)};
  return parsed;
}

StringBase ResolveResourceReference(zol::platform::Env& env, const StringBase& reference,
                                    std::u16string_view wantedExtension, const StringBase& binPath,
                                    const StringBase& storeTypeName, ExtractedFile& tempFile,
                                    bool* notExtracted) {
  // Comes before every early return, so no failure leaves the caller with the file of an earlier
  // reference.
  tempFile.Remove();
  if (notExtracted != nullptr) *notExtracted = false;
  if (reference.empty()) return StringBase();
  ResourceReference parsed = ParseResourceReference(reference.view());
  if (parsed.path.empty()) return StringBase();
  StringBase found = ResolvePlugInFile(env, parsed.path, binPath, storeTypeName);
  if (found.empty()) return StringBase();
  if (orv::plinth::EqualsNoCase(ExtensionOf(found.view()), wantedExtension)) return found;
  if (!parsed.resource) return StringBase();
  tempFile = ExtractResourceToTempFile(env, found, parsed.resource->number, parsed.resource->type,
                                       notExtracted);
  // After a failed copy `tempFile` is empty, and so is this path.
  return tempFile.path();
}

}  // namespace PlgCfg
