# Checks the two rules that keep the operating system behind the environment object:
#  - nothing under src/ outside src/platform/ includes a POSIX, Windows or ICU header or reads or
#    sets a process environment variable (the platform layer answers all of them);
#  - no test, fuzz target or benchmark sets a variable of its own process to steer the library
#    (a test environment takes the variables instead).
# Run as: cmake -DSOURCE_DIR=<repository> -P check_layering.cmake
set(posix_headers
  unistd\\.h fcntl\\.h dlfcn\\.h dirent\\.h pthread\\.h poll\\.h spawn\\.h termios\\.h pwd\\.h grp\\.h
  syslog\\.h semaphore\\.h sched\\.h signal\\.h utime\\.h glob\\.h fnmatch\\.h libgen\\.h
  sys/[a-z_]+\\.h netinet/[a-z_]+\\.h arpa/[a-z_]+\\.h)
# Windows' own headers (the SDK names them in lower case) and ICU's.
set(windows_headers
  windows\\.h win[a-z0-9_]*\\.h bcrypt\\.h objbase\\.h ole2\\.h combaseapi\\.h shlobj\\.h shellapi\\.h
  shlwapi\\.h knownfolders\\.h processthreadsapi\\.h fileapi\\.h)
set(icu_headers unicode/[a-z0-9_]+\\.h)
set(system_headers ${posix_headers} ${windows_headers} ${icu_headers})
list(JOIN system_headers "|" system_pattern)
set(system_include "#[ \t]*include[ \t]*[<\"](${system_pattern})[>\"]")
set(variable_read "(^|[^A-Za-z0-9_])(secure_)?getenv[ \t]*\\(")
set(variable_write "(^|[^A-Za-z0-9_])(setenv|unsetenv|putenv|clearenv)[ \t]*\\(")

set(findings "")
file(GLOB_RECURSE library_files ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
foreach(file ${library_files})
  if(file MATCHES "/src/platform/")
    continue()
  endif()
  file(STRINGS ${file} lines)
  foreach(line IN LISTS lines)
    if(line MATCHES "${system_include}" OR line MATCHES "${variable_read}" OR line MATCHES "${variable_write}")
      file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
      string(APPEND findings "  ${shown}: ${line}\n")
    endif()
  endforeach()
endforeach()

file(GLOB_RECURSE test_files ${SOURCE_DIR}/tests/*.h ${SOURCE_DIR}/tests/*.cpp ${SOURCE_DIR}/fuzz/*.h
     ${SOURCE_DIR}/fuzz/*.cpp ${SOURCE_DIR}/bench/*.h ${SOURCE_DIR}/bench/*.cpp)
foreach(file ${test_files})
  file(STRINGS ${file} lines)
  foreach(line IN LISTS lines)
    if(line MATCHES "${variable_write}")
      file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
      string(APPEND findings "  ${shown}: ${line}\n")
    endif()
  endforeach()
endforeach()

if(findings)
  message(FATAL_ERROR "The operating system is reached outside the environment object:\n${findings}")
endif()
