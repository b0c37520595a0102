# The demo's sample content (src/sim/demo): the content server's folder and
# the simulated headset's start, written into build/demo-content by the
# installer's own `demo-content` command. The command leaves content already
# written for this version alone, so relinking costs nothing.
set(SKYLOFT_DEMO_CONTENT ${CMAKE_BINARY_DIR}/demo-content)
set(SKYLOFT_DEMO_STAMP ${CMAKE_BINARY_DIR}/demo-content.stamp)
add_custom_command(OUTPUT ${SKYLOFT_DEMO_STAMP}
  COMMAND $<TARGET_FILE:skyloft-installer-window> demo-content --out ${SKYLOFT_DEMO_CONTENT}
  COMMAND ${CMAKE_COMMAND} -E touch ${SKYLOFT_DEMO_STAMP}
  DEPENDS skyloft-installer-window ${CMAKE_SOURCE_DIR}/src/sim/demo/sample_content.cpp
  COMMENT "Writing the demo's sample content"
  VERBATIM)
add_custom_target(demo-content ALL DEPENDS ${SKYLOFT_DEMO_STAMP})
