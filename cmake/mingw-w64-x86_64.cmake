# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (posix thread model, for std::thread
# and std::mutex). Libraries, headers and CMake packages are looked up only in the mingw-w64
# system root and in the prefix of cross-built dependencies that scripts/windows-deps.sh makes:
# -DZOL_WINDOWS_DEPS=<prefix>, or the environment variable of that name, or else
# build-windows/deps/prefix.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZOL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZOL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZOL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZOL_MINGW_TRIPLET}-windres)

if(NOT ZOL_WINDOWS_DEPS)
  if(DEFINED ENV{ZOL_WINDOWS_DEPS})
    set(ZOL_WINDOWS_DEPS "$ENV{ZOL_WINDOWS_DEPS}")
  else()
    get_filename_component(ZOL_WINDOWS_DEPS "${CMAKE_CURRENT_LIST_DIR}/../build-windows/deps/prefix"
                           ABSOLUTE)
  endif()
endif()
set(ZOL_WINDOWS_DEPS "${ZOL_WINDOWS_DEPS}" CACHE PATH "Prefix of the cross-built dependencies")
# try_compile projects read this file again: hand them the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZOL_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${ZOL_MINGW_TRIPLET} "${ZOL_WINDOWS_DEPS}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The cross-built packages describe their targets themselves (static Xerces-C with its
# definitions and system libraries); CMake's own find modules know nothing of that.
set(CMAKE_FIND_PACKAGE_PREFER_CONFIG ON)

# Each module carries its own C and C++ runtime and thread library, so that a DLL loaded by a host
# from any folder needs no libstdc++, libgcc or libwinpthread DLL beside it or on the PATH.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Windows programs built here (tests, and test discovery) run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh")
