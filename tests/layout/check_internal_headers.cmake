# Checks that a layer's internal headers stay its own: no file under src/ includes an internal
# header of another layer, nor climbs out of its folder with "..", which would pass by the
# include folders the build gives each layer. The build already refuses such an include where the
# header is not on the include path; this also holds where it is (a test or a program that sees
# the internal headers compiling a layer's file) and names every offender at once.
# Run as: cmake -DSOURCE_DIR=<repository> -DINTERNAL_HEADERS=<file of "layer/header" lines>
#         -P check_internal_headers.cmake
cmake_minimum_required(VERSION 3.25)
file(STRINGS ${INTERNAL_HEADERS} internal_headers)
if(NOT internal_headers)
  message(FATAL_ERROR "No internal headers listed in ${INTERNAL_HEADERS}")
endif()

set(findings "")
file(GLOB_RECURSE library_files ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.inc
     ${SOURCE_DIR}/src/*.cpp)
foreach(file ${library_files})
  file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
  string(REGEX REPLACE "^src/([^/]+)/.*" "\\1" own_layer "${shown}")
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
      continue()
    endif()
    set(included "${CMAKE_MATCH_1}")
    if(included MATCHES "(^|/)\\.\\.(/|$)")
      string(APPEND findings "  ${shown}: ${line} (climbs out of its folder)\n")
    elseif(included IN_LIST internal_headers AND NOT included MATCHES "^${own_layer}/")
      string(APPEND findings "  ${shown}: ${line} (internal to another layer)\n")
    endif()
  endforeach()
endforeach()

if(findings)
  message(FATAL_ERROR "A layer reaches past another layer's public headers:\n${findings}")
endif()
