# The Debian package that scripts/package builds with `cpack -G DEB`: the programs, the menu entry,
# the icon and the AppStream metadata, installed under /usr.

set(PIDTERM_MAINTAINER "pidterm developers <dev@pidterm.invalid>")

# Debian wants a machine-readable copyright file, a changelog and manual pages, the last two
# compressed without a time stamp; a plain `cmake --install` leaves them out.
option(PIDTERM_DEBIAN_PACKAGE "Install the copyright, changelog and manual pages of the package" OFF)
set(PIDTERM_DEBIAN_RELEASE 1)

# Installs `file` gzipped into `destination` under `name`.
function(pidterm_install_gzipped file name destination)
    set(gzipped ${CMAKE_CURRENT_BINARY_DIR}/packaging/${name})
    add_custom_command(OUTPUT ${gzipped}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/packaging
        COMMAND gzip -9 --no-name --stdout ${file} > ${gzipped}
        DEPENDS ${file}
        VERBATIM)
    string(MAKE_C_IDENTIFIER ${name} target)
    add_custom_target(pidterm_gzip_${target} ALL DEPENDS ${gzipped})
    install(FILES ${gzipped} DESTINATION ${destination})
endfunction()

if(PIDTERM_DEBIAN_PACKAGE)
    set(docdir ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME})
    install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/copyright DESTINATION ${docdir})
    install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${PROJECT_NAME})

    # The entry's date follows SOURCE_DATE_EPOCH when it is set, so rebuilds give the same package.
    string(TIMESTAMP PIDTERM_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
    configure_file(packaging/changelog.Debian.in changelog.Debian @ONLY)
    pidterm_install_gzipped(${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian changelog.Debian.gz
                            ${docdir})

    foreach(page IN ITEMS pidterm.1 regulator-sim.1)
        pidterm_install_gzipped(${CMAKE_CURRENT_SOURCE_DIR}/packaging/${page} ${page}.gz
                                ${CMAKE_INSTALL_MANDIR}/man1)
    endforeach()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
# Debian wraps nothing: the lines stay within 80 columns as written.
set(CPACK_PACKAGE_DESCRIPTION [[
pidterm connects to a PID temperature regulator on a serial port, reads its
nine parameters, lets the operator edit them and saves them into the
regulator's flash memory. The package also holds regulator-sim, a simulated
regulator and oven on a pseudo-terminal for trying pidterm without hardware.]])

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${PIDTERM_DEBIAN_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PIDTERM_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps finds libqt6svg6 through the SVG export's link to Qt SVG; the same package holds
# the plugins that draw the icon. The captions are laid out for Arial's metrics, which Liberation
# Sans provides.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
