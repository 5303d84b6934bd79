# How other builds find an installation: the CMake package zolConfiguration (targets
# zolConfiguration::headers and zolConfiguration::host, the variable zolConfiguration_DRIVER), the
# pkg-config files zolconfiguration and zolconfiguration-host; and the Debian package, made with
# `cpack -G DEB` in the build folder.
include(CMakePackageConfigHelpers)

set(ZOL_DRIVER_FILE_NAME ${CMAKE_SHARED_LIBRARY_PREFIX}zolConfiguration${CMAKE_SHARED_LIBRARY_SUFFIX})
set(ZOL_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/zolConfiguration)
set(ZOL_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(EXPORT zolConfigurationTargets NAMESPACE zolConfiguration:: DESTINATION ${ZOL_INSTALL_CMAKEDIR})
configure_package_config_file(cmake/zolConfigurationConfig.cmake.in
  ${PROJECT_BINARY_DIR}/package/zolConfigurationConfig.cmake
  INSTALL_DESTINATION ${ZOL_INSTALL_CMAKEDIR} PATH_VARS ZOL_INSTALL_MODULEDIR)
# Within one major version the exports, the host kit and the files the driver reads stay
# compatible; a new major version is a new contract.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/zolConfigurationConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/zolConfigurationConfig.cmake
              ${PROJECT_BINARY_DIR}/package/zolConfigurationConfigVersion.cmake
        DESTINATION ${ZOL_INSTALL_CMAKEDIR})

# The pkg-config files hold the prefix as an absolute path (a path to /usr/include that pkg-config
# does not recognise as the system's would reach the compiler), and `cmake --install --prefix`
# only tells it at install time: the prefix is filled in then.
set(ZOL_PKGCONFIG_PREFIX @CMAKE_INSTALL_PREFIX@)
foreach(file zolconfiguration zolconfiguration-host)
  set(pc ${PROJECT_BINARY_DIR}/package/${file}.pc)
  configure_file(cmake/${file}.pc.in ${pc}.in @ONLY)
  install(CODE "configure_file(\"${pc}.in\" \"${pc}\" @ONLY)")
  install(FILES ${pc} DESTINATION ${ZOL_INSTALL_PKGCONFIGDIR})
endforeach()

# The Debian package: one binary package with the driver, its modules, the tools, the host kit and
# the headers. Its dependencies come from dpkg-shlibdeps; the shlibs file it carries declares the
# host kit's SONAME.
set(ZOL_PACKAGE_MAINTAINER "zolConfiguration maintainers <zolconfiguration@orvelle.example>"
    CACHE STRING "Maintainer field of the Debian package")
# The package's copyright notice and change log, in the documentation folder where Debian wants them.
configure_file(resources/debian/changelog.in ${PROJECT_BINARY_DIR}/package/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/package/changelog.gz
  COMMAND ${ZOL_GZIP} -9 -n -c ${PROJECT_BINARY_DIR}/package/changelog > ${PROJECT_BINARY_DIR}/package/changelog.gz
  DEPENDS ${PROJECT_BINARY_DIR}/package/changelog COMMENT "Compressing the change log")
add_custom_target(package_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/package/changelog.gz)
install(FILES resources/debian/copyright ${PROJECT_BINARY_DIR}/package/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zolconfiguration)
set(CPACK_PACKAGE_VENDOR Orvelle)
set(CPACK_PACKAGE_CONTACT ${ZOL_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration driver for the ZOL measurement-data framework")
set(CPACK_PACKAGE_DESCRIPTION [[
libzolConfiguration.so is a storage driver that a ZOL host loads with dlopen.
It presents the framework's own configuration - the store types with their
file filters and settings, the store definitions and the data store manager -
as a data store kept in INI files.

The package also holds the default store-types module ombra.dll with the
sample plug-in modules, the command-line tools zolcfg and zolini, the host
kit libzolhost and the headers and build files a host compiles against.]])
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/resources/debian/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
