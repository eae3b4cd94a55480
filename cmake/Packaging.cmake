# Installation and the Debian package: the two programs and the ornament
# generator the tracker starts, the desktop entry, the icon, the MIME types
# of the module files and the manual pages.
# `cmake --install build` installs them; `cpack --config build/CPackConfig.cmake`
# builds the package (tests/package checks both).
include(GNUInstallDirs)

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
install(FILES ${CMAKE_SOURCE_DIR}/resources/demo.zk2
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zelvik-tracker/examples)

# Manual pages are installed compressed, as Debian wants them.
find_program(ZK_GZIP gzip REQUIRED)
set(zk_man_pages)
foreach(page zelvik.1 zelvik-cli.1)
    set(out ${CMAKE_BINARY_DIR}/man/${page}.gz)
    add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
        COMMAND ${ZK_GZIP} -9nc ${CMAKE_SOURCE_DIR}/docs/man/${page} > ${out}
        DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/${page} VERBATIM)
    list(APPEND zk_man_pages ${out})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${zk_man_pages})
install(FILES ${zk_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelvik-tracker)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zelvik Tracker II developers")
set(CPACK_PACKAGE_CONTACT "Zelvik Tracker II developers <zelvik-tracker@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "music tracker for the AY-3-8910/12 and YM2149F sound chips")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Composes music for the three-channel sound chips of the ZX Spectrum and\n"
    "related computers and plays it through a chip emulation. Saves text\n"
    "modules and ProTracker 3 files, imports twelve older ZX tracker formats,\n"
    "and renders, converts and exports (WAV, PSG, YM, VGM) from the command\n"
    "line with zelvik-cli.")
string(JOIN "" CPACK_DEBIAN_PACKAGE_DESCRIPTION ${CPACK_DEBIAN_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
