# Writes OUTPUT, a C++ source that defines zolcfg::WebAssets() (serve_assets.h): every file under
# WEB_DIR with its path, its content type (by its extension) and its bytes. Files and folders
# whose names begin with "." and node_modules folders are left out: they are tools' files, not
# the page's.
# Run as: cmake -DWEB_DIR=<folder> -DOUTPUT=<file.cpp> -P embed_web.cmake
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${WEB_DIR}" "${WEB_DIR}/*")
list(FILTER files EXCLUDE REGEX "(^|/)(\\.|node_modules/)")
list(SORT files)

set(types_html "text/html; charset=utf-8")
set(types_js "text/javascript; charset=utf-8")
set(types_mjs "text/javascript; charset=utf-8")
set(types_css "text/css; charset=utf-8")
set(types_svg "image/svg+xml")
set(types_png "image/png")
set(types_ico "image/x-icon")
set(types_json "application/json; charset=utf-8")
set(types_txt "text/plain; charset=utf-8")

set(arrays "")
set(entries "")
set(index 0)
foreach(file IN LISTS files)
  string(REGEX MATCH "[^./]+$" extension "${file}")
  string(TOLOWER "${extension}" extension)
  if(DEFINED types_${extension})
    set(type "${types_${extension}}")
  else()
    set(type "application/octet-stream")
  endif()
  file(READ "${WEB_DIR}/${file}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  # Sixteen bytes a line; the array ends in a zero byte that the view leaves out, so that an
  # empty file is an array too.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(REGEX REPLACE "(('\\\\x[0-9a-f][0-9a-f]',){16})" "\\1\n    " bytes "${bytes}")
  string(APPEND arrays "// ${file}\nconst char kFile${index}[] = {\n    ${bytes}'\\0'};\n")
  string(APPEND entries "    {\"${file}\", \"${type}\", {kFile${index}, ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()

set(source "// Written by embed_web.cmake from the files under tools/zolcfg/web/ when zolcfg is built.
#include \"serve_assets.h\"

#include <iterator>

namespace zolcfg {

namespace {

${arrays}
constexpr WebAsset kAssets[] = {
${entries}    {}};

}  // namespace

// The last entry only ends the table, which is never empty.
std::span<const WebAsset> WebAssets() { return {kAssets, std::size(kAssets) - 1}; }

}  // namespace zolcfg
")
# Written only when it differs, so that an unchanged page compiles nothing again.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
endif()
if(NOT previous STREQUAL source)
  file(WRITE "${OUTPUT}" "${source}")
endif()
