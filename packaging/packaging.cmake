# Installing and packaging. An installed program keeps its programs in bin/ and, on Unix, its help in
# share/tarvelin/ (the window looks beside itself first, then in ../share/tarvelin/), with a menu entry, an
# icon, the checker's manual page and the documents a Debian package carries. On Windows the help stays beside
# the programs. `cmake --build build --target package` makes the Debian package with CPack.
include(GNUInstallDirs)

install(TARGETS tarvelin tarvelin-check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(WIN32)
  install(FILES help/Справка.txt DESTINATION ${CMAKE_INSTALL_BINDIR})
  return()
endif()

set(TARVELIN_PACKAGE_CONTACT "Tarvelin developers <developers@tarvelin.example.org>" CACHE STRING
  "Maintainer of the Debian package: name <address>")
set(TARVELIN_LICENSE_NAME "other" CACHE STRING "Short name of the licence in the copyright file")
set(TARVELIN_LICENSE_TEXT "The terms of use and copying are those of the program's authors, given at ${TARVELIN_SITE_URL}."
  CACHE STRING "Text of the licence in the copyright file")
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(FILES help/Справка.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/tarvelin)
install(FILES packaging/tarvelin.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES src/app/icons/tarvelin.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps)

# The documents of the package: copyright and a changelog, compressed without a time stamp.
set(TARVELIN_DOC_DIR ${CMAKE_BINARY_DIR}/packaging)
string(TIMESTAMP TARVELIN_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)  # honours SOURCE_DATE_EPOCH
string(TIMESTAMP TARVELIN_COPYRIGHT_YEAR "%Y" UTC)
configure_file(packaging/copyright.in ${TARVELIN_DOC_DIR}/copyright @ONLY)
configure_file(packaging/changelog.in ${TARVELIN_DOC_DIR}/changelog @ONLY)
install(FILES ${TARVELIN_DOC_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

find_program(TARVELIN_GZIP gzip)
find_program(TARVELIN_AWK NAMES mawk gawk awk)
if(TARVELIN_GZIP AND TARVELIN_AWK AND NOT CMAKE_CROSSCOMPILING)
  # The manual page is made from the checker's --help at every build, so that the two cannot drift apart.
  set(man ${TARVELIN_DOC_DIR}/tarvelin-check.1.gz)
  add_custom_command(OUTPUT ${man}
    COMMAND ${CMAKE_COMMAND} -DCHECKER=$<TARGET_FILE:tarvelin-check> -DAWK=${TARVELIN_AWK} -DGZIP=${TARVELIN_GZIP}
      -DSCRIPT=${CMAKE_SOURCE_DIR}/packaging/help-to-man.awk -DVERSION=${PROJECT_VERSION} -DOUT=${man}
      -P ${CMAKE_SOURCE_DIR}/packaging/make-man.cmake
    DEPENDS tarvelin-check packaging/help-to-man.awk packaging/make-man.cmake
    COMMENT "Manual page tarvelin-check.1 from tarvelin-check --help" VERBATIM)
  add_custom_command(OUTPUT ${TARVELIN_DOC_DIR}/changelog.gz
    COMMAND ${TARVELIN_GZIP} -9n -c ${TARVELIN_DOC_DIR}/changelog > ${TARVELIN_DOC_DIR}/changelog.gz
    DEPENDS ${TARVELIN_DOC_DIR}/changelog)
  add_custom_command(OUTPUT ${TARVELIN_DOC_DIR}/tarvelin.1.gz
    COMMAND ${TARVELIN_GZIP} -9n -c ${CMAKE_SOURCE_DIR}/packaging/tarvelin.1 > ${TARVELIN_DOC_DIR}/tarvelin.1.gz
    DEPENDS packaging/tarvelin.1)
  add_custom_target(tarvelin_docs ALL
    DEPENDS ${man} ${TARVELIN_DOC_DIR}/tarvelin.1.gz ${TARVELIN_DOC_DIR}/changelog.gz)
  install(FILES ${man} ${TARVELIN_DOC_DIR}/tarvelin.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${TARVELIN_DOC_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# The Debian package: tarvelin_<version>_<arch>.deb, its library dependencies computed by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvelin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TARVELIN_PACKAGE_CONTACT})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "resistor series checker for wire-harness testers")
# The extended description (CPack puts the summary above it and indents every line).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A tester marks every conductor of a harness with a resistor and tells which
conductors are joined by the resistance of their parallel connection.
Tarvelin (Тарвелин) reads candidate resistor series from spreadsheet files
(.xlsx, .xlsm, .xlsb, .xls, .csv), checks that every parallel connection has
a value of its own, and works out the best shunt, the supply voltage and the
analyser accuracy the tester needs. The window speaks Russian; the package
also holds the command-line checker tarvelin-check.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's platform plugins (the X11 and Wayland windows) are a package of their own, which no library names.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TARVELIN_SITE_URL})
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
