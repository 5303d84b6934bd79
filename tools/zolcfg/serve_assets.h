// The page of `zolcfg serve`: every file under tools/zolcfg/web/, embedded in the program when it
// is built (embed_web.cmake writes the table), so that the server needs no files beside it.
#pragma once

#include <span>
#include <string_view>

namespace zolcfg {

struct WebAsset {
  std::string_view path;  // below web/, with '/' between folders: "index.html", "app.js"
  std::string_view contentType;
  std::string_view bytes;
};

// Every embedded file, sorted by path.
std::span<const WebAsset> WebAssets();

}  // namespace zolcfg
