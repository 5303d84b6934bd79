# Run by cpack once it has made the packages (CPACK_POST_BUILD_SCRIPTS; CPACK_PACKAGE_FILES lists
# them). CPack gives a Debian package with a shared library in the loader's folders a postinst and
# a postrm that call ldconfig, and offers no way to leave them out. The packages activate libc's
# ldconfig trigger instead, as Debian packages do, so each .deb that got those scripts is made
# again without them, its files and control files otherwise unchanged. A maintainer script that
# does anything else stops cpack: it would be one the packaging meant to ship.

# CPack's script for "configure" (postinst) or "remove" (postrm): set -e and ldconfig, nothing more.
string(CONCAT ldconfig_only_script "^#!/bin/sh\n\nset -e\n\n"
       "if \\[ \"\\$1\" = \"(configure|remove)\" \\]; then\n\tldconfig\nfi\n$")

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  find_program(ZOL_DPKG_DEB dpkg-deb REQUIRED)
  set(tree ${CPACK_TOPLEVEL_DIRECTORY}/without-ldconfig)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND ${ZOL_DPKG_DEB} --raw-extract ${package} ${tree}
                  COMMAND_ERROR_IS_FATAL ANY)
  set(changed FALSE)
  foreach(script postinst postrm)
    set(file ${tree}/DEBIAN/${script})
    if(NOT EXISTS ${file})
      continue()
    endif()
    file(READ ${file} text)
    if(NOT text MATCHES "${ldconfig_only_script}")
      message(FATAL_ERROR "${package}: the ${script} does more than call ldconfig:\n${text}")
    endif()
    file(REMOVE ${file})
    set(changed TRUE)
  endforeach()
  if(changed)
    execute_process(COMMAND ${ZOL_DPKG_DEB} --root-owner-group -Zgzip --build ${tree} ${package}
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  endif()
  file(REMOVE_RECURSE ${tree})
endforeach()
