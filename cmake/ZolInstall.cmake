# Where an installation puts things, and the parts of it that belong to no single target: the
# public headers (target zol_headers, exported as zolConfiguration::headers), the documentation,
# the manual pages and the shell completion. The targets install themselves where they are defined.
# What a host's build needs (headers, link, package files) is the component "dev", everything else
# "runtime".
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME runtime)

# The documentation folder carries the package's own (lower-case) name, as Debian expects.
if(NOT CMAKE_INSTALL_DOCDIR)
  set(CMAKE_INSTALL_DOCDIR share/doc/zolconfiguration)
endif()
# On Debian and its derivatives the libraries go in the multiarch folder (lib/<triplet>) under every
# prefix, not only under /usr: the Debian package, which installs under /usr whatever the build's
# prefix, then has Debian's layout from any build folder, and the system's loader, pkg-config and
# CMake look in <prefix>/lib/<triplet> as well.
if(NOT DEFINED CMAKE_INSTALL_LIBDIR AND NOT CMAKE_CROSSCOMPILING AND CMAKE_LIBRARY_ARCHITECTURE
   AND CMAKE_SYSTEM_NAME STREQUAL Linux AND EXISTS /etc/debian_version)
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}
      CACHE PATH "Object code libraries (lib)")
endif()
include(GNUInstallDirs)

# The driver library and the modules it looks for in its own folder (ombra.dll, the sample
# plug-ins) share one folder: the public library folder, so that a host can dlopen the driver by
# its bare name.
set(ZOL_INSTALL_MODULEDIR ${CMAKE_INSTALL_LIBDIR})

# The public contract: headers only, nothing to link.
add_library(zol_headers INTERFACE)
add_library(zolConfiguration::headers ALIAS zol_headers)
set_target_properties(zol_headers PROPERTIES EXPORT_NAME headers)
target_include_directories(zol_headers INTERFACE
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
# String buffers cross the boundary on the COM task allocator on Windows (zol/task_memory.h).
target_link_libraries(zol_headers INTERFACE $<$<PLATFORM_ID:Windows>:ole32>)
install(TARGETS zol_headers EXPORT zolConfigurationTargets)
install(DIRECTORY include/zol DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)

install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR} FILES_MATCHING PATTERN "*.md"
        PATTERN man EXCLUDE)

# Manual pages go in compressed, as man reads them and as Debian ships them.
find_program(ZOL_GZIP gzip REQUIRED)
foreach(page zolini.1 zolcfg.1)
  set(source ${PROJECT_SOURCE_DIR}/docs/man/${page})
  set(compressed ${PROJECT_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${ZOL_GZIP} -9 -n -c ${source} > ${compressed}
    DEPENDS ${source} COMMENT "Compressing ${page}")
  list(APPEND zol_manual_pages ${compressed})
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${zol_manual_pages})
install(FILES ${zol_manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES resources/bash-completion/zolcfg
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions)
