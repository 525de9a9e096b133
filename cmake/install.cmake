# Installing as a desktop program: the program in bin/, its own files in share/kestsss/
# (where the installed program looks for them), the desktop entries, the icon and the
# manual page; and a Debian package of all of it.

install(FILES ${CMAKE_SOURCE_DIR}/data/kestsss.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# Where the hosts that run screen savers inside their own window look. mate-screensaver and
# xfce4-screensaver list the theme entries of applications/screensavers/ (mate's theme
# "screensavers-kestsss") and start only programs of their fixed hack folders, of which
# libexec/xscreensaver/ is one: the program is reachable there by a symbolic link. XScreenSaver
# searches that folder too, and its settings dialog reads the settings description of
# xscreensaver/config/.
install(FILES ${CMAKE_SOURCE_DIR}/data/kestsss-screensaver.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications/screensavers RENAME kestsss.desktop)
install(FILES ${CMAKE_SOURCE_DIR}/data/kestsss.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
set(KESTSSS_HACK_DIR ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)
file(RELATIVE_PATH hack_link_target /prefix/${KESTSSS_HACK_DIR} /prefix/${CMAKE_INSTALL_BINDIR}/kestsss)
set(hack_link ${CMAKE_BINARY_DIR}/hack-link/kestsss)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/hack-link)
file(CREATE_LINK ${hack_link_target} ${hack_link} SYMBOLIC)
install(FILES ${hack_link} DESTINATION ${KESTSSS_HACK_DIR})

# Manual pages are installed compressed; the page's header names the one version number.
configure_file(${CMAKE_SOURCE_DIR}/docs/kestsss.1 ${CMAKE_BINARY_DIR}/kestsss.1 @ONLY)
set(manual ${CMAKE_BINARY_DIR}/kestsss.1.gz)
add_custom_command(OUTPUT ${manual}
  COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/kestsss.1 > ${manual}
  DEPENDS ${CMAKE_BINARY_DIR}/kestsss.1 VERBATIM)
add_custom_target(kestsss_manual ALL DEPENDS ${manual})
install(FILES ${manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# What Debian asks of every package in /usr/share/doc/kestsss/: the copyright file as it is,
# and the changelog compressed (a native package's changelog.gz).
set(KESTSSS_MAINTAINER "kestsss developers <kestsss@example.org>" CACHE STRING
    "The Debian package's maintainer: a name and a real address, \"Name <address>\"")
set(KESTSSS_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/kestsss)
install(FILES ${CMAKE_SOURCE_DIR}/data/debian/copyright DESTINATION ${KESTSSS_DOC_DIR})
configure_file(${CMAKE_SOURCE_DIR}/data/debian/changelog.in ${CMAKE_BINARY_DIR}/changelog @ONLY)
set(changelog ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${changelog}
  COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/changelog > ${changelog}
  DEPENDS ${CMAKE_BINARY_DIR}/changelog VERBATIM)
add_custom_target(kestsss_changelog ALL DEPENDS ${changelog})
install(FILES ${changelog} DESTINATION ${KESTSSS_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestsss)
set(CPACK_PACKAGE_VENDOR "kestsss developers")
set(CPACK_PACKAGE_CONTACT "${KESTSSS_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KESTSSS_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bouncing-face screen saver with a setup dialog")
# Debian's lines of the long description are at most 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "A cartoon face, or a picture of your own, travels over a black, coloured\n\
or tiled background and turns into a pained face with a cry of ow! at the\n\
screen's edges. Background music (MIDI, audio CD, wave files) can play, and\n\
a password can protect the run. Started by an idle locker such as xss-lock\n\
or xautolock, or as a display mode of XScreenSaver, mate-screensaver and\n\
xfce4-screensaver.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
# The libraries it links are found by dpkg-shlibdeps; what it only opens at run time is
# named here: the X platform plugin of Qt, its SQLite driver (which reads the help file),
# the MIDI sound font and the fonts that pictures with text need. The help viewer and the
# text viewer are recommended: without them only the help and the log viewing are missing.
# The audio libraries too are opened at run time, on first use (audio/audio_libraries.cpp),
# by the sonames these packages hold.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, libqt6sql6-sqlite, timgm6mb-soundfont | sf3-soundfont-gm | sf2-soundfont-gm, fonts-urw-base35, fonts-dejavu-core, fonts-wine, libsdl2-2.0-0, libsdl2-mixer-2.0-0, libcdio19, libfluidsynth3, libasound2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "assistant-qt6, xdg-utils, xss-lock | xautolock")
include(CPack)
