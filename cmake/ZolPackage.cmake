# How other builds find an installation: the CMake package zolConfiguration (targets
# zolConfiguration::headers and zolConfiguration::host, the variable zolConfiguration_DRIVER), the
# pkg-config files zolconfiguration and zolconfiguration-host; and the Debian packages, made with
# `cpack -G DEB` in the build folder. These build files belong to the installation's component
# "dev", with the headers and the host kit's link; everything else is "runtime".
include(CMakePackageConfigHelpers)

set(ZOL_DRIVER_FILE_NAME ${CMAKE_SHARED_LIBRARY_PREFIX}zolConfiguration${CMAKE_SHARED_LIBRARY_SUFFIX})
set(ZOL_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/zolConfiguration)
set(ZOL_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(EXPORT zolConfigurationTargets NAMESPACE zolConfiguration:: DESTINATION ${ZOL_INSTALL_CMAKEDIR}
        COMPONENT dev)
configure_package_config_file(cmake/zolConfigurationConfig.cmake.in
  ${PROJECT_BINARY_DIR}/package/zolConfigurationConfig.cmake
  INSTALL_DESTINATION ${ZOL_INSTALL_CMAKEDIR} PATH_VARS ZOL_INSTALL_MODULEDIR)
# Within one major version the exports, the host kit and the files the driver reads stay
# compatible; a new major version is a new contract.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/zolConfigurationConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/zolConfigurationConfig.cmake
              ${PROJECT_BINARY_DIR}/package/zolConfigurationConfigVersion.cmake
        DESTINATION ${ZOL_INSTALL_CMAKEDIR} COMPONENT dev)

# The pkg-config files find the installation from their own folder (${pcfiledir}), so that the
# same files serve the prefix of the build, a `cmake --install --prefix` and the Debian package,
# which installs under /usr whatever the build's prefix. A folder given as an absolute path stays
# that path. Under /usr, pkg-config passes the system's folders on in that spelling
# (-I/usr/lib/<triplet>/pkgconfig/../../../include), which GCC and clang recognise as their own
# system folder and drop, and -L the folder the linker searches anyway.
if(IS_ABSOLUTE ${ZOL_INSTALL_PKGCONFIGDIR})
  set(ZOL_PKGCONFIG_PREFIX ${CMAKE_INSTALL_PREFIX})
else()
  file(RELATIVE_PATH ZOL_PKGCONFIG_PREFIX /${ZOL_INSTALL_PKGCONFIGDIR} /)
  string(REGEX REPLACE "/$" "" ZOL_PKGCONFIG_PREFIX "\${pcfiledir}/${ZOL_PKGCONFIG_PREFIX}")
endif()
# A folder as the pkg-config files name it: below ${prefix}, or as given when absolute.
function(zol_pkgconfig_folder variable folder)
  if(IS_ABSOLUTE ${folder})
    set(${variable} ${folder} PARENT_SCOPE)
  else()
    set(${variable} "\${prefix}/${folder}" PARENT_SCOPE)
  endif()
endfunction()
zol_pkgconfig_folder(ZOL_PKGCONFIG_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR})
zol_pkgconfig_folder(ZOL_PKGCONFIG_LIBDIR ${CMAKE_INSTALL_LIBDIR})
zol_pkgconfig_folder(ZOL_PKGCONFIG_MODULEDIR ${ZOL_INSTALL_MODULEDIR})
foreach(file zolconfiguration zolconfiguration-host)
  configure_file(cmake/${file}.pc.in ${PROJECT_BINARY_DIR}/package/${file}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/package/${file}.pc DESTINATION ${ZOL_INSTALL_PKGCONFIGDIR}
          COMPONENT dev)
endforeach()

# The Debian packages, one for each component: zolconfiguration with the driver, its modules, the
# tools and the host kit's shared library; zolconfiguration-dev with what a host's build needs (the
# headers, the link libzolhost.so and the CMake and pkg-config files), for exactly that version of
# the first. The dependencies come from dpkg-shlibdeps; the shlibs file of zolconfiguration
# declares the host kit's SONAME.
set(ZOL_PACKAGE_MAINTAINER "zolConfiguration maintainers <zolconfiguration@orvelle.example>"
    CACHE STRING "Maintainer field of the Debian package")
# Each package's copyright notice and change log, in its documentation folder where Debian wants
# them. The -dev package's folder is made for the package only (EXCLUDE_FROM_ALL: cpack installs
# each component on its own, `cmake --install` all of them but these).
configure_file(resources/debian/changelog.in ${PROJECT_BINARY_DIR}/package/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/package/changelog.gz
  COMMAND ${ZOL_GZIP} -9 -n -c ${PROJECT_BINARY_DIR}/package/changelog > ${PROJECT_BINARY_DIR}/package/changelog.gz
  DEPENDS ${PROJECT_BINARY_DIR}/package/changelog COMMENT "Compressing the change log")
add_custom_target(package_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/package/changelog.gz)
install(FILES resources/debian/copyright ${PROJECT_BINARY_DIR}/package/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES resources/debian/copyright ${PROJECT_BINARY_DIR}/package/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/zolconfiguration-dev
        COMPONENT dev EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zolconfiguration)
set(CPACK_PACKAGE_VENDOR Orvelle)
set(CPACK_PACKAGE_CONTACT ${ZOL_PACKAGE_MAINTAINER})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEBIAN_PACKAGE_SOURCE zolconfiguration)
# Each description's first line is the package's synopsis.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME zolconfiguration)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION [[
configuration driver for the ZOL measurement-data framework
libzolConfiguration.so is a storage driver that a ZOL host loads with dlopen.
It presents the framework's own configuration - the store types with their
file filters and settings, the store definitions and the data store manager -
as a data store kept in INI files.

The package also holds the default store-types module ombra.dll with the
sample plug-in modules, the command-line tools zolcfg and zolini and the host
kit libzolhost.]])
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_DEV_PACKAGE_NAME zolconfiguration-dev)
set(CPACK_DEBIAN_DEV_DESCRIPTION [[
configuration driver for ZOL - headers and build files for hosts
The headers of the driver's exports and of the host kit libzolhost, the link
a host's build links libzolhost with, and the CMake package zolConfiguration
and pkg-config files zolconfiguration and zolconfiguration-host that find them
and the installed driver.]])
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "zolconfiguration (= ${PROJECT_VERSION})")
# A Debian package installs under /usr, whatever prefix the build folder was configured with.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# The shared libraries are in the loader's folders: the package activates libc's ldconfig trigger
# rather than calling ldconfig itself, and the ldconfig calls CPack writes into a postinst and a
# postrm of its own are taken out again once the packages are made.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/resources/debian/triggers)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/ZolDebianLdconfig.cmake)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
