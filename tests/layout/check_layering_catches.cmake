# Runs check_layering.cmake over small trees of its own: each tree holds one file that breaks a
# rule (a POSIX, Windows or ICU header, or a variable read, outside src/platform/) and must be
# refused; the same includes inside src/platform/ must pass.
# Run as: cmake -DCHECK=<check_layering.cmake> -DWORK_DIR=<scratch folder> -P check_layering_catches.cmake
set(refused_lines
  "#include <unistd.h>"
  "#include <sys/stat.h>"
  "#include <windows.h>"
  "#  include <winreg.h>"
  "#include <bcrypt.h>"
  "#include <unicode/ucol.h>"
  "#include \"unicode/ucnv.h\""
  "const char* home = getenv(\"HOME\")")
set(accepted_lines
  "#include \"support/win_error.h\""
  "#include \"platform/win32_text.h\""
  "#include <string>")

function(run_check tree outcome)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
  set(${outcome} ${result} PARENT_SCOPE)
endfunction()

function(tree_with folder line tree)
  string(MD5 name "${folder}${line}")
  set(root ${WORK_DIR}/${name})
  file(REMOVE_RECURSE ${root})
  file(WRITE ${root}/${folder}/layer_file.cpp "${line}\n")
  set(${tree} ${root} PARENT_SCOPE)
endfunction()

set(failures "")
foreach(line IN LISTS refused_lines)
  tree_with(src/support "${line}" tree)
  run_check(${tree} result)
  if(result EQUAL 0)
    string(APPEND failures "  not refused outside src/platform/: ${line}\n")
  endif()
  tree_with(src/platform "${line}" tree)
  run_check(${tree} result)
  if(NOT result EQUAL 0)
    string(APPEND failures "  refused inside src/platform/: ${line}\n")
  endif()
endforeach()
foreach(line IN LISTS accepted_lines)
  tree_with(src/support "${line}" tree)
  run_check(${tree} result)
  if(NOT result EQUAL 0)
    string(APPEND failures "  refused outside src/platform/: ${line}\n")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})

if(failures)
  message(FATAL_ERROR "The layering check misjudges:\n${failures}")
endif()
