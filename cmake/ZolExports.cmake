# The driver's export list: ZOL_FOR_EACH_EXPORT in include/zol/exports.h names the 31 exports, and
# the linker's lists of them (the Windows module-definition file, the Linux version script) are
# written from it, so that the names live in one place.

# zol_export_names(HEADER OUT): the names ZOL_102_<Name> that ZOL_FOR_EACH_EXPORT in HEADER
# yields, in its order; fails when the header defines no such macro.
function(zol_export_names header out)
  file(READ ${header} text)
  string(FIND "${text}" "#define ZOL_FOR_EACH_EXPORT(X)" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "${header} defines no ZOL_FOR_EACH_EXPORT")
  endif()
  # The macro runs from its #define to the first line that does not end in a backslash.
  string(SUBSTRING "${text}" ${start} -1 macro)
  string(REGEX REPLACE "([^\\])\n.*" "\\1" macro "${macro}")
  string(REGEX MATCHALL "X\\([A-Za-z]+\\)" entries "${macro}")
  set(names)
  foreach(entry ${entries})
    string(REGEX REPLACE "X\\(([A-Za-z]+)\\)" "ZOL_102_\\1" name "${entry}")
    list(APPEND names ${name})
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# zol_write_export_files(HEADER DEF MAP): writes the module-definition file DEF (naming the DLL
# zolConfiguration.dll) and the version script MAP from HEADER's export list. Files whose content
# is unchanged are left alone, so nothing relinks; the build tree is configured again when the
# header changes.
function(zol_write_export_files header def map)
  zol_export_names(${header} names)
  set(def_text "; The driver DLL's exports by their undecorated names, written from ZOL_FOR_EACH_EXPORT.\n")
  string(APPEND def_text "LIBRARY zolConfiguration.dll\nEXPORTS\n")
  set(map_text "/* Only the driver's exports leave the library; written from ZOL_FOR_EACH_EXPORT. */\n")
  string(APPEND map_text "{\n  global:\n")
  foreach(name ${names})
    string(APPEND def_text "  ${name}\n")
    string(APPEND map_text "    ${name};\n")
  endforeach()
  string(APPEND map_text "  local: *;\n};\n")
  file(CONFIGURE OUTPUT ${def} CONTENT "${def_text}" @ONLY)
  file(CONFIGURE OUTPUT ${map} CONTENT "${map_text}" @ONLY)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
endfunction()
