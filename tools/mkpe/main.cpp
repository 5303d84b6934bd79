// mkpe: writes a resource-only PE32+ (or PE32) image from files named on the command line.
//
//   mkpe --output FILE [--pe32]
//        [--resource TYPE ID FILE]         the bytes of FILE as they are
//        [--text-resource TYPE ID FILE]    UTF-8 text FILE stored as UTF-16LE with byte-order
//                                          mark and CRLF line ends
//        [--product-version V] [--file-version V] [--version-string NAME VALUE]
//
// TYPE is a decimal number or "#n" for a numbered type, otherwise a type name (kept as written).
// A version block (language 0409, code page 1200) is added when a product version is given.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "pe_writer.h"

namespace {

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool ParseNumber(std::string text, uint16_t& out) {
  if (!text.empty() && text[0] == '#') text.erase(0, 1);
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  unsigned long value = std::stoul(text);
  if (value > 0xFFFF) return false;
  out = static_cast<uint16_t>(value);
  return true;
}

int Fail(const std::string& message) {
  std::cerr << "mkpe: " << message << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string output, productVersion, fileVersion;
  std::vector<std::pair<std::u16string, std::u16string>> extraStrings;
  std::vector<mkpe::Resource> resources;
  mkpe::ImageFormat format = mkpe::ImageFormat::Pe32Plus;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    auto need = [&](size_t count) { return i + count < args.size(); };
    if (option == "--output" && need(1)) {
      output = args[++i];
    } else if (option == "--pe32") {
      format = mkpe::ImageFormat::Pe32;
    } else if ((option == "--resource" || option == "--text-resource") && need(3)) {
      mkpe::Resource resource;
      const std::string& type = args[i + 1];
      if (!ParseNumber(type, resource.typeNumber)) {
        if (type.empty() || type[0] == '#') return Fail("bad resource type " + type);
        std::optional<std::u16string> name = mkpe::Utf8ToUtf16(type);
        if (!name) return Fail("resource type " + type + " is not UTF-8");
        resource.typeName = std::move(*name);
      }
      if (!ParseNumber(args[i + 2], resource.id)) return Fail("bad resource id " + args[i + 2]);
      std::string bytes;
      if (!ReadFile(args[i + 3], bytes)) return Fail("cannot read " + args[i + 3]);
      if (option == "--text-resource") {
        std::optional<std::string> text = mkpe::Utf8ToUtf16LeText(bytes);
        if (!text) return Fail(args[i + 3] + " is not UTF-8 text");
        bytes = std::move(*text);
      }
      resource.data = std::move(bytes);
      resources.push_back(std::move(resource));
      i += 3;
    } else if (option == "--product-version" && need(1)) {
      productVersion = args[++i];
    } else if (option == "--file-version" && need(1)) {
      fileVersion = args[++i];
    } else if (option == "--version-string" && need(2)) {
      std::optional<std::u16string> name = mkpe::Utf8ToUtf16(args[i + 1]),
                                    value = mkpe::Utf8ToUtf16(args[i + 2]);
      if (!name || !value) return Fail("version string " + args[i + 1] + " is not UTF-8");
      extraStrings.emplace_back(std::move(*name), std::move(*value));
      i += 2;
    } else {
      return Fail("unknown or incomplete option " + option);
    }
  }
  if (output.empty()) return Fail("no --output given");
  if (!productVersion.empty()) {
    mkpe::VersionInfo info;
    if (fileVersion.empty()) fileVersion = productVersion;
    if (!mkpe::ParseVersionNumbers(productVersion, info.productVersion) ||
        !mkpe::ParseVersionNumbers(fileVersion, info.fileVersion)) {
      return Fail("versions are one to four dotted numbers");
    }
    mkpe::VersionStringTable table{u"040904b0", extraStrings};
    // Both versions are plain dotted numbers (checked above), so they are ASCII.
    table.strings.emplace_back(u"FileVersion",
                               std::u16string(fileVersion.begin(), fileVersion.end()));
    table.strings.emplace_back(u"ProductVersion",
                               std::u16string(productVersion.begin(), productVersion.end()));
    info.stringTables.push_back(std::move(table));
    info.translations.emplace_back(0x0409, 1200);
    resources.push_back({u"", 16, 1, 0x0409, mkpe::BuildVersionBlock(info)});
  }
  std::string image = mkpe::BuildResourceImage(resources, format);
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(image.data(), static_cast<std::streamsize>(image.size()));
  out.close();
  if (!out) {
    std::remove(output.c_str());
    return Fail("cannot write " + output);
  }
  return 0;
}
