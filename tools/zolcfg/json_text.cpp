#include "json_text.h"

#include <algorithm>

namespace zolcfg {

namespace {

constexpr char kHex[] = "0123456789abcdef";

}  // namespace

void JsonText::Indent() { text_.append(2 * filled_.size(), ' '); }

void JsonText::Item() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (filled_.empty()) return;  // the document's own value
  text_ += filled_.back() ? ",\n" : "\n";
  filled_.back() = true;
  Indent();
}

void JsonText::Open(char bracket) {
  Item();
  text_ += bracket;
  filled_.push_back(false);
}

void JsonText::Close(char bracket) {
  const bool filled = filled_.back();
  filled_.pop_back();
  if (filled) {
    text_ += '\n';
    Indent();
  }
  text_ += bracket;
}

void JsonText::Key(std::string_view name) {
  Item();
  Quoted(name);
  text_ += ": ";
  afterKey_ = true;
}

void JsonText::Quoted(std::string_view text) {
  // A text beyond ASCII goes to the library itself, which also decides what stands for bytes that
  // are not UTF-8; plain ASCII, by far the most common, is escaped here the way it escapes it.
  if (std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; })) {
    text_ += Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
    return;
  }
  text_ += '"';
  std::size_t plainFrom = 0;  // the first character not copied yet; none since needs an escape
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    text_.append(text, plainFrom, i - plainFrom);
    plainFrom = i + 1;
    switch (c) {
      case '"':
        text_ += "\\\"";
        break;
      case '\\':
        text_ += "\\\\";
        break;
      case '\b':
        text_ += "\\b";
        break;
      case '\f':
        text_ += "\\f";
        break;
      case '\n':
        text_ += "\\n";
        break;
      case '\r':
        text_ += "\\r";
        break;
      case '\t':
        text_ += "\\t";
        break;
      default:
        text_ += "\\u00";
        text_ += kHex[c >> 4];
        text_ += kHex[c & 0xF];
    }
  }
  text_.append(text, plainFrom);
  text_ += '"';
}

void JsonText::Value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::object:
      BeginObject();
      for (auto member = value.begin(); member != value.end(); ++member) {
        Key(member.key());
        Value(member.value());
      }
      return EndObject();
    case Json::value_t::array:
      BeginArray();
      for (const Json& item : value) Value(item);
      return EndArray();
    case Json::value_t::string:
      Item();
      return Quoted(value.get_ref<const std::string&>());
    default:
      // Numbers, flags and null: one token, which the library writes alike at every indent.
      Item();
      text_ += value.dump();
  }
}

}  // namespace zolcfg
