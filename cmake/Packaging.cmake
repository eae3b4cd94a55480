# Installation and the Debian package: the two programs and the ornament
# generator the tracker starts, the desktop entry, the AppStream metadata,
# the icon, the MIME types of the module files, the manual pages, the
# copyright file and the changelog.
# `cmake --install build` installs them; `cpack --config build/CPackConfig.cmake`
# builds the package (tests/package checks both, with lintian).
include(GNUInstallDirs)

# The project's addresses: the package's maintainer field, the copyright
# file's contact, the changelog's signature and the AppStream homepage, whose
# site serves docs/screenshot.png as screenshot.png.
set(ZK_PROJECT_DOMAIN "zelvik-tracker.invalid")
set(ZK_CONTACT_ADDRESS "noreply@${ZK_PROJECT_DOMAIN}")
set(ZK_MAINTAINER "Zelvik Tracker II developers <${ZK_CONTACT_ADDRESS}>")
set(ZK_HOMEPAGE "https://${ZK_PROJECT_DOMAIN}/")
set(ZK_APPSTREAM_ID "org.zelvik_tracker.zelvik")
set(ZK_RELEASE_DATE "2027-01-03")
set(ZK_RELEASE_DATE_RFC "Sun, 03 Jan 2027 00:00:00 +0000") # the same day, as the changelog writes it
set(zk_doc ${CMAKE_INSTALL_DATADIR}/doc/zelvik-tracker)

install(TARGETS zelvik-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(ZK_GUI)
    install(TARGETS zelvik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# The ornament generator: the tracker starts it from beside its own binary.
if(TARGET orgen)
    install(TARGETS orgen RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

set(zk_desktop ${CMAKE_SOURCE_DIR}/resources/desktop)
install(FILES ${zk_desktop}/zelvik.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${zk_desktop}/zelvik.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${zk_desktop}/zelvik-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME zelvik.xml)
configure_file(${zk_desktop}/zelvik.metainfo.xml.in ${CMAKE_BINARY_DIR}/debian/${ZK_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/debian/${ZK_APPSTREAM_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/resources/demo.zk2 DESTINATION ${zk_doc}/examples)

# The copyright file holds the licence text of LICENSE in Debian's layout:
# each line indented, empty lines as " .".
file(READ ${CMAKE_SOURCE_DIR}/LICENSE ZK_LICENSE_TEXT)
string(STRIP "${ZK_LICENSE_TEXT}" ZK_LICENSE_TEXT)
string(REPLACE "\n\n" "\n.\n" ZK_LICENSE_TEXT "${ZK_LICENSE_TEXT}")
string(REPLACE "\n" "\n " ZK_LICENSE_TEXT " ${ZK_LICENSE_TEXT}")
configure_file(${CMAKE_SOURCE_DIR}/resources/debian/copyright.in ${CMAKE_BINARY_DIR}/debian/copyright @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/resources/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/debian/copyright DESTINATION ${zk_doc})

# Manual pages and the changelog are installed compressed, as Debian wants them.
find_program(ZK_GZIP gzip REQUIRED)
set(zk_man_pages)
foreach(page zelvik.1 zelvik-cli.1 zelvik-orgen.1)
    set(out ${CMAKE_BINARY_DIR}/man/${page}.gz)
    add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
        COMMAND ${ZK_GZIP} -9nc ${CMAKE_SOURCE_DIR}/docs/man/${page} > ${out}
        DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/${page} VERBATIM)
    list(APPEND zk_man_pages ${out})
endforeach()
set(zk_changelog ${CMAKE_BINARY_DIR}/debian/changelog.gz)
add_custom_command(OUTPUT ${zk_changelog}
    COMMAND ${ZK_GZIP} -9nc ${CMAKE_BINARY_DIR}/debian/changelog > ${zk_changelog}
    DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog VERBATIM)
add_custom_target(man_pages ALL DEPENDS ${zk_man_pages} ${zk_changelog})
install(FILES ${zk_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${zk_changelog} DESTINATION ${zk_doc})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelvik-tracker)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zelvik Tracker II developers")
set(CPACK_PACKAGE_CONTACT "${ZK_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ZK_HOMEPAGE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "music tracker for the AY-3-8910/12 and YM2149F sound chips")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Composes music for the three-channel sound chips of the ZX Spectrum and\n"
    "related computers and plays it through a chip emulation. Saves text\n"
    "modules and ProTracker 3 files, imports twelve older ZX tracker formats,\n"
    "and renders (WAV, FLAC, Ogg Vorbis, Opus, MP3), converts and exports\n"
    "(PSG, YM, VGM, ZX Spectrum, SNDH) from the command line with zelvik-cli.")
string(JOIN "" CPACK_DEBIAN_PACKAGE_DESCRIPTION ${CPACK_DEBIAN_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
