# The Debian package: `cpack -G DEB` in the build folder (or `cmake --build build --target
# package`) makes zentrik_<version>_<arch>.deb, which `apt install ./zentrik_*.deb` installs with
# what it needs and `apt remove zentrik` removes without a trace. The libraries the programs are
# linked with become dependencies through dpkg-shlibdeps; what is loaded at run time without
# being linked (Qt's SVG plugins for the icon) is named here.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "zentrik")
set(CPACK_PACKAGE_VENDOR "Zentrik")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "skinnable desktop clock with alarms")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(ZENTRIK_PACKAGE_MAINTAINER "Zentrik developers <packages@zentrik.org>"
    CACHE STRING "The Debian package's maintainer (name <address>)")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZENTRIK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
# Lines of the long description stay under 80 characters, as Debian's tools read them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "Zentrik shows a clock on an X11 desktop in a small frameless window that"
       "stays on top, lets clicks pass through and is partly transparent. Its face"
       "is a skin: SVG art whose hands turn. Four alarms show a message, sound a"
       "chime and can open a file. A control panel sets the alarms, the skin and"
       "the clock's place.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_SOURCE_IGNORE_FILES "/build/;/\\\\.git/")
include(CPack)
