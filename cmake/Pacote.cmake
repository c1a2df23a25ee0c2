# The Debian package (cpack -G DEB): the program and its tools in
# /opt/brelmok, where ConfSQL.ini and Vostrel.ini live beside the executable
# and the self-update replaces it; the menu entry and its icon; the group of
# the operators, made by postinst.
set(_opt opt/brelmok)
install(TARGETS brelmok brelmok-confsql brelmok-assinar RUNTIME DESTINATION ${_opt})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/brelmok.desktop DESTINATION usr/share/applications)
foreach(_n 16 24 32 48 64 128 256)
  install(FILES ${BRELMOK_ICONES}/${_n}x${_n}/apps/brelmok.png DESTINATION usr/share/icons/hicolor/${_n}x${_n}/apps)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION usr/share/doc/brelmok)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides DESTINATION usr/share/lintian/overrides RENAME brelmok)

# A native package's changelog, compressed as Debian expects (no name, no time).
set(_changelog ${CMAKE_BINARY_DIR}/pacote/changelog.gz)
add_custom_command(OUTPUT ${_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/pacote
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/packaging/changelog > ${_changelog}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog)
add_custom_target(brelmok-changelog ALL DEPENDS ${_changelog})
install(FILES ${_changelog} DESTINATION usr/share/doc/brelmok)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brelmok)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "Equipe Brelmok <brelmok@example.com>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Equipe Brelmok <brelmok@example.com>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stock adjustment of a store's products")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Brelmok corrects the stock quantities of a retail store's products in the
database that the store's other programs share: keyed or scanned counts,
the hand-held collector's files, stock reports and a self-update through
the database. SQL Server is reached through unixODBC and FreeTDS.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so no library scan finds them: the database drivers,
# the windowing plugins, and what the maintainer scripts call.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-odbc, qt6-qpa-plugins, qt6-translations-l10n, unixodbc, tdsodbc, adduser")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${CMAKE_SOURCE_DIR}/packaging/postinst;${CMAKE_SOURCE_DIR}/packaging/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
