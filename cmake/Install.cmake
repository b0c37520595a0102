# What `cmake --install` (and `make install`) puts where, below the prefix:
#   bin/skyloft-installer
#   libexec/skyloft-installer/              the programs run and devices go on in
#   share/skyloft-installer/assets/        the packed assets the app starts from
#   share/skyloft-installer/demo-content/  the demo's sample server and headset
#   share/man/man1/                        skyloft-installer(1) and a page per command
#   share/bash-completion/completions/     the completion
#   share/applications/, share/icons/      the desktop entry that starts the demo
#   share/doc/skyloft-installer/           the README, the architecture, the formats
# The program finds its data from where it is (src/cli/program_data.h), so
# the installed copy works wherever the prefix is, and without the build.
include(GNUInstallDirs)
# Installing builds nothing itself (the Makefile builds what is installed), so
# packaging never waits for the tests and the benchmarks.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS skyloft-installer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS skyloft-installer-window skyloft-installer-adb
  RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/skyloft-installer)
install(DIRECTORY ${CMAKE_BINARY_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/skyloft-installer/assets)
install(DIRECTORY ${CMAKE_BINARY_DIR}/demo-content/ DESTINATION ${CMAKE_INSTALL_DATADIR}/skyloft-installer/demo-content)
install(DIRECTORY ${SKYLOFT_MAN_DIR}/ DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${SKYLOFT_COMPLETION_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/skyloft-installer.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/skyloft-installer.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/ARCHITECTURE.md ${CMAKE_SOURCE_DIR}/docs/formats.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
