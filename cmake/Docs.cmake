# The man pages (build/man/*.1) and the bash completion
# (build/completion/skyloft-installer), written by the installer's own
# `write-docs` command from the commands' descriptions, so they always say
# what the program does.
set(SKYLOFT_MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(SKYLOFT_COMPLETION_FILE ${CMAKE_BINARY_DIR}/completion/skyloft-installer)
set(SKYLOFT_DOCS_STAMP ${CMAKE_BINARY_DIR}/docs.stamp)
add_custom_command(OUTPUT ${SKYLOFT_DOCS_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${SKYLOFT_MAN_DIR}
  COMMAND $<TARGET_FILE:skyloft-installer> write-docs --man ${SKYLOFT_MAN_DIR} --completion ${SKYLOFT_COMPLETION_FILE}
  COMMAND ${CMAKE_COMMAND} -E touch ${SKYLOFT_DOCS_STAMP}
  DEPENDS skyloft-installer
  COMMENT "Writing the man pages and the bash completion"
  VERBATIM)
add_custom_target(docs ALL DEPENDS ${SKYLOFT_DOCS_STAMP})
