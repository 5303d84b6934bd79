// JSON text written piece by piece, laid out exactly as the JSON library's dump with an indent of
// two spaces lays out the whole document, so that a large document is written without being
// built whole first.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "json.h"

namespace zolcfg {

class JsonText {
 public:
  // An object or array whose members or items follow, up to the matching End. An empty one is
  // written "{}" or "[]".
  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }
  // The name (UTF-8) of the next member of the open object.
  void Key(std::string_view name);
  // A whole value: the next item of the open array, the value of the member just named, or the
  // document itself.
  void Value(const Json& value);

  // The text written so far: dump(2, ' ', false, replace) of the same document.
  std::string Take() noexcept { return std::move(text_); }

 private:
  void Open(char bracket);
  void Close(char bracket);
  // Starts a value: after a key nothing, else the separator and the indent of an item.
  void Item();
  void Indent();
  void Quoted(std::string_view text);

  std::string text_;
  std::vector<bool> filled_;  // per open object or array, whether it holds anything yet
  bool afterKey_ = false;
};

}  // namespace zolcfg
