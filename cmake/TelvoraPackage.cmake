# The Debian package: `cmake --build build --target package` makes
# telvora-tools_<version>_<arch>.deb from what `cmake --install` puts under /usr.
set(docdir ${CMAKE_INSTALL_DATADIR}/doc/telvora-tools)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${docdir})

# Debian wants the changelog compressed, without a name or time stamp inside.
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
find_program(GZIP_PROGRAM gzip REQUIRED)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
    COMMAND ${GZIP_PROGRAM} -9nkf ${PROJECT_BINARY_DIR}/packaging/changelog
    DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog
    VERBATIM)
add_custom_target(changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz DESTINATION ${docdir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME telvora-tools)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "TELVORA I/O tools team")
set(CPACK_PACKAGE_CONTACT "TELVORA I/O tools team <tools@telvora.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tools for TELVORA RS485 remote I/O modules")
set(CPACK_PACKAGE_DESCRIPTION
"Desktop and command-line tools for commissioning and testing TELVORA RS485
remote I/O modules (40 digital lines on the ports P0, P1, P2, P4 and P5):

 * telvora-selftest, a monitor that shows a module's lines as LEDs, polls
   its inputs and switches its outputs;
 * telvora-setup, which reads, edits and writes a module's stored
   configuration (ID code, baud rate, line directions and power-on levels);
 * telvora, the command line of both, for scripts and production lines;
 * telvora-sim, a module simulator on a pseudo-terminal, to work without
   a module; its lines and faults are switched from the terminal;
 * telvora-bridge, which puts the modules of a bus on an MQTT broker,
   with a systemd service per bus.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "TELVORA I/O tools team <tools@telvora.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://git.telvora.io/io-tools)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded as plug-ins, so the library dependencies cannot see it: the SVG window icons.
set(CPACK_DEBIAN_PACKAGE_DEPENDS libqt6svg6)
# Qt's own words for standard buttons, and a font for Chinese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-wqy-microhei")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
