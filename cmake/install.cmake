# Installing as a desktop program: the program in bin/, its own files in share/kestsss/
# (where the installed program looks for them), the desktop entries, the icon and the
# manual page; and a Debian package of all of it.

install(FILES ${CMAKE_SOURCE_DIR}/data/kestsss.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# Desktops that list screen savers read them from a folder of their own.
install(FILES ${CMAKE_SOURCE_DIR}/data/kestsss-screensaver.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications/screensavers RENAME kestsss.desktop)

# Manual pages are installed compressed.
set(manual ${CMAKE_BINARY_DIR}/kestsss.1.gz)
add_custom_command(OUTPUT ${manual}
  COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/docs/kestsss.1 > ${manual}
  DEPENDS ${CMAKE_SOURCE_DIR}/docs/kestsss.1 VERBATIM)
add_custom_target(kestsss_manual ALL DEPENDS ${manual})
install(FILES ${manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestsss)
set(CPACK_PACKAGE_VENDOR "kestsss developers")
set(CPACK_PACKAGE_CONTACT "kestsss developers <kestsss@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bouncing-face screen saver with a setup dialog")
set(CPACK_PACKAGE_DESCRIPTION
    "A cartoon face, or a picture of your own, travels over a black, coloured or tiled\n\
background and turns into a pained face with a cry of ow! at the screen's edges. Background\n\
music (MIDI, audio CD, wave files) can play, and a password can protect the run. Started\n\
by an idle locker such as xss-lock or xautolock.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
# The libraries it links are found by dpkg-shlibdeps; what it only opens at run time is
# named here: the X platform plugin of Qt, its SQLite driver (which reads the help file),
# the MIDI sound font and the fonts that pictures with text need. The help viewer and the
# text viewer are recommended: without them only the help and the log viewing are missing.
# The audio libraries too are opened at run time, on first use (platform/audio_libraries.cpp),
# by the sonames these packages hold.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, libqt6sql6-sqlite, timgm6mb-soundfont | sf3-soundfont-gm | sf2-soundfont-gm, fonts-urw-base35, fonts-dejavu-core, fonts-wine, libsdl2-2.0-0, libsdl2-mixer-2.0-0, libcdio19, libfluidsynth3, libasound2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "assistant-qt6, xdg-utils, xss-lock | xautolock")
include(CPack)
