# zol_layer(NAME [PUBLIC libs...] [PRIVATE libs...] [INTERNAL headers...])
# Builds src/NAME/**.cpp into the static library zol_NAME. PUBLIC names what the layer's headers
# include, PRIVATE what only its sources do. A layer's headers are seen through a folder of the
# build tree that holds that layer alone (layers/NAME/NAME/x.h -> src/NAME/x.h), so a layer, tool
# or test can include "other/x.h" only when it links zol_other: a wrong include fails to compile,
# and the graph CMake knows is the one in the code. INTERNAL names the headers (relative to
# src/NAME) that only the layer itself and its tests include; they sit in a folder of their own
# (layers/NAME-internal) that the layer's sources and the tests see (zol_see_internal_headers),
# and no layer, tool or host above. src/driver/exports.cpp is left out: it belongs to the shared
# library alone; a file whose name ends in _posix or _win32 is built on that system only.
function(zol_layer name)
  cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE;INTERNAL" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/src/driver/exports\\.cpp$")
  # One system's implementation of a service: NAME_posix.cpp is built everywhere but on Windows,
  # NAME_win32.cpp only there.
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "_win32\\.cpp$")
  endif()
  set(view ${PROJECT_BINARY_DIR}/layers/${name})
  set(internal_view ${PROJECT_BINARY_DIR}/layers/${name}-internal)
  # Made anew at every configuration, so that a header removed or made internal leaves no link.
  file(REMOVE_RECURSE ${view} ${internal_view})
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/src/${name}
       ${PROJECT_SOURCE_DIR}/src/${name}/*.h ${PROJECT_SOURCE_DIR}/src/${name}/*.inc)
  foreach(internal ${ARG_INTERNAL})
    if(NOT internal IN_LIST headers)
      message(FATAL_ERROR "zol_layer(${name}): INTERNAL names ${internal}, "
                          "which src/${name} does not hold")
    endif()
    set_property(GLOBAL APPEND PROPERTY ZOL_INTERNAL_HEADERS ${name}/${internal})
  endforeach()
  foreach(header ${headers})
    if(header IN_LIST ARG_INTERNAL)
      set(link ${internal_view}/${name}/${header})
    else()
      set(link ${view}/${name}/${header})
    endif()
    get_filename_component(folder ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${name}/${header} ${link} SYMBOLIC)
  endforeach()
  add_library(zol_${name} STATIC ${sources})
  target_include_directories(zol_${name} PUBLIC ${view} ${PROJECT_SOURCE_DIR}/include
                             PRIVATE ${internal_view})
  target_link_libraries(zol_${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  set_property(GLOBAL APPEND PROPERTY ZOL_INTERNAL_VIEWS ${internal_view})
endfunction()

# zol_see_internal_headers(): the targets made from here on in the calling folder and the folders
# added below it see every layer's internal headers; the targets made before do not (which
# include_directories would change). For the tests, fuzz targets and benchmarks, which reach into
# the layers they check; never for a layer, tool or host.
function(zol_see_internal_headers)
  get_property(internal_views GLOBAL PROPERTY ZOL_INTERNAL_VIEWS)
  set_property(DIRECTORY APPEND PROPERTY INCLUDE_DIRECTORIES ${internal_views})
endfunction()

# zol_add_subdirectories(DIR): adds every DIR/<sub>/ that has a CMakeLists.txt, and DIR itself when
# it has one, so that each component keeps its own build description.
function(zol_add_subdirectories dir)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
    return()
  endif()
  file(GLOB children LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/${dir}/*)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# zol_test(NAME SOURCES files... LIBS libs...): a GoogleTest executable registered with CTest; it
# sees the helpers every test shares in tests/common/ (scratch_folder.h). Natively each test case
# is a CTest test of its own. In a cross build, whose programs run under an emulator (Wine), a
# process start costs a good part of a second: the whole executable is one CTest test there, and
# its output names the cases that failed. Both run in the executable's build folder.
function(zol_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(environment "ZOL_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "${environment}")
  endif()
endfunction()

# zol_fuzzer(NAME SOURCES files... LIBS libs...): a libFuzzer target (clang, ZOL_FUZZ=ON). It sees
# the fuzz targets' own helpers and those the tests share with them (tests/common).
function(zol_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/common
                                             ${PROJECT_SOURCE_DIR}/tests/common)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
  set_property(GLOBAL APPEND PROPERTY ZOL_FUZZERS ${name})
endfunction()

# zol_benchmark(NAME SOURCES files... LIBS libs...): a Google Benchmark executable.
function(zol_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# zol_quick_start(TARGET [SHARED_UNWINDER]): link options for a program that runs once per call, or
# a library such a program loads, where the dynamic loader's work is most of a short run: the C++
# runtime linked in (relocating the shared libstdc++ costs more than all a tool does on a small
# file), unused sections dropped. SHARED_UNWINDER keeps libgcc's unwinder shared, for a module
# whose exceptions cross into another one (the driver library throws status codes to its host):
# an exception is unwound by one unwinder through every module it crosses. Sanitizer and fuzz
# builds keep the shared runtime, which their own runtimes expect.
function(zol_quick_start target)
  cmake_parse_arguments(ARG "SHARED_UNWINDER" "" "" ${ARGN})
  if(NOT ZOL_SANITIZE AND NOT ZOL_FUZZ)
    target_link_options(${target} PRIVATE -static-libstdc++ -Wl,-O1,--as-needed,--gc-sections)
    if(NOT ARG_SHARED_UNWINDER)
      target_link_options(${target} PRIVATE -static-libgcc)
    endif()
  endif()
endfunction()
