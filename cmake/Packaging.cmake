# Installing and packaging. "cmake --install build" puts both executables in bin/, the manual page
# of dumpvakt-cli in share/man/man1, the nightly units in lib/systemd/system (not enabled) and the
# cron line with the documentation; the units and the cron line are rewritten to start the
# program where this installation puts it (/usr/local/bin from source, /usr/bin from the
# package). "cpack -G DEB" builds the Debian package from the same rules.
set(units_source ${PROJECT_SOURCE_DIR}/contrib/systemd)
install(CODE "
  foreach(file dumpvakt-auto.service dumpvakt-auto.timer dumpvakt.cron)
    file(READ \"${units_source}/\${file}\" text)
    string(REPLACE \"/usr/local/bin/\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\" text \"\${text}\")
    if(file STREQUAL \"dumpvakt.cron\")
      set(folder \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}/examples\")
    else()
      set(folder \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/system\")
    endif()
    file(WRITE \"\$ENV{DESTDIR}\${folder}/\${file}\" \"\${text}\")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\$ENV{DESTDIR}\${folder}/\${file}\")
    message(STATUS \"Installing: \$ENV{DESTDIR}\${folder}/\${file}\")
  endforeach()
")
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME dumpvakt)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "backup and restore of MySQL/MariaDB databases, one SQL file per table")
set(CPACK_PACKAGE_DESCRIPTION
    "Dumpvakt backs up a MySQL or MariaDB database as one SQL script per table, from one consistent snapshot, with a manifest of checksums, and restores and verifies such backups. The package holds the program (dumpvakt, with its unattended nightly run, dumpvakt auto, and its systemd units) and the command-line tool dumpvakt-cli.")
set(CPACK_PACKAGE_CONTACT "Dumpvakt maintainers <dumpvakt@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
# The shared libraries from dpkg-shlibdeps; the Norwegian texts of Qt's own dialogs on top.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "mariadb-client")
include(CPack)
