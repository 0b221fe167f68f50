# Installation and the Debian packages. `cmake --install` places the programs in bin/, the shipped
# data in share/inkbridge/ (where `inkbridge init` takes it from, beside bin/), the service unit in
# lib/systemd/system/ and a short README in share/doc/inkbridge/. `cpack -G DEB` makes two
# packages for /usr: inkbridge (the command line, the data, the unit) and inkbridge-gui (the
# window, which needs inkbridge).

# The build tree has the layout of an installation too, so a program run from build/bin finds its
# data in build/share/inkbridge as an installed one does.
set(INKBRIDGE_DATA_DIR share/inkbridge)
file(GLOB INKBRIDGE_LANGUAGE_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/Language/*.xml)
foreach(file ${INKBRIDGE_LANGUAGE_FILES})
  get_filename_component(name ${file} NAME)
  configure_file(${file} ${PROJECT_BINARY_DIR}/${INKBRIDGE_DATA_DIR}/Language/${name} COPYONLY)
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/Templates/CVL_template.XML
               ${PROJECT_BINARY_DIR}/${INKBRIDGE_DATA_DIR}/Templates/CVL_template.XML COPYONLY)

install(TARGETS inkbridge RUNTIME DESTINATION bin COMPONENT bridge)
install(FILES ${INKBRIDGE_LANGUAGE_FILES} DESTINATION ${INKBRIDGE_DATA_DIR}/Language
        COMPONENT bridge)
install(FILES ${PROJECT_SOURCE_DIR}/Templates/CVL_template.XML
        DESTINATION ${INKBRIDGE_DATA_DIR}/Templates COMPONENT bridge)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/inkbridge@.service
        DESTINATION lib/systemd/system COMPONENT bridge)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/README DESTINATION share/doc/inkbridge
        COMPONENT bridge)
set(INKBRIDGE_PACKAGES bridge)
if(TARGET inkbridge-gui)
  install(TARGETS inkbridge-gui RUNTIME DESTINATION bin COMPONENT gui)
  list(APPEND INKBRIDGE_PACKAGES gui)
endif()

# The packages are this project's own: a parent project that pulls it in packages itself.
if(NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()

set(INKBRIDGE_PACKAGE_MAINTAINER "inkbridge developers <inkbridge@example.org>"
    CACHE STRING "Maintainer named in the Debian packages")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME inkbridge)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_COMPONENTS_ALL ${INKBRIDGE_PACKAGES})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The programs without their debugging information, a tenth of the size.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${INKBRIDGE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_BRIDGE_PACKAGE_NAME inkbridge)
set(CPACK_DEBIAN_GUI_PACKAGE_NAME inkbridge-gui)
set(CPACK_DEBIAN_GUI_PACKAGE_SECTION x11)
# One text each: the first line is the summary, the rest the long description.
string(CONCAT CPACK_COMPONENT_BRIDGE_DESCRIPTION
    "ink-key bridge between a colour-measurement suite and a press console\n"
    "Takes the ink-key jobs a colour-measurement suite drops into its exchange folders and writes\n"
    "them to the press console (MAN, KBA, Komori and Shinohara consoles over serial lines,\n"
    "ARCNET or TCP), reads the keys back when the suite asks and reports every outcome.\n"
    "Holds the command line, the shipped data and the inkbridge@.service unit.")
string(CONCAT CPACK_COMPONENT_GUI_DESCRIPTION
    "ink-key bridge in a window\n"
    "The inkbridge bridge inside a Qt 6 window: loop page, settings page, activity log, ink-key\n"
    "view and tray icon.")
set(CPACK_COMPONENT_GUI_DEPENDS bridge)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# The libraries the programs link, as the Debian tools find them; listed by hand where they are
# missing (the C++ runtime is all the command line needs).
find_program(INKBRIDGE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(INKBRIDGE_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_BRIDGE_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
  set(CPACK_DEBIAN_GUI_PACKAGE_DEPENDS "libqt6widgets6, libqt6gui6, libqt6core6")
endif()
include(CPack)
