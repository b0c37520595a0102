# One static library per layer of src/, each linking only the layers below it,
# so a call across the layering fails to link as well as the include-rule test
# (tests/layout/include_rule_test.cpp). ARCHITECTURE.md draws the layers. A
# third-party library is linked by the one library that wraps it.
#
#   skyloft_library(NAME FOLDERS folder... [LINKS target...] [WRAPS target...])
# takes every .cpp under the folders (relative to src/). LINKS are seen by the
# library's users too; WRAPS are third-party libraries that only its own
# sources include, so their include paths and definitions reach nobody else.
# A library whose folders hold headers alone becomes an interface library.
function(skyloft_library name)
  cmake_parse_arguments(ARG "" "" "FOLDERS;LINKS;WRAPS" ${ARGN})
  set(sources)
  foreach(folder ${ARG_FOLDERS})
    file(GLOB_RECURSE folder_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
    list(APPEND sources ${folder_sources})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_WRAPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_LINKS})
  endif()
  set_property(GLOBAL APPEND PROPERTY SKYLOFT_LAYER_LIBRARIES ${name})
endfunction()

# What the build tells the program about itself: its version. No path of the
# build machine goes in; the program finds its data beside itself.
add_library(skyloft_build_info INTERFACE)
target_compile_definitions(skyloft_build_info INTERFACE SKYLOFT_VERSION="${PROJECT_VERSION}")

# The engine, bottom up.
# Its base: the pages of large buffers, delegates and events, reflection, colours and textures with their
# PNG and JPEG codecs, rich-text markup, files and the console, the frame loop.
skyloft_library(skyloft_engine_base
  FOLDERS engine/memory engine/events engine/reflect engine/image engine/text engine/io engine/loop
  LINKS nlohmann_json::nlohmann_json Threads::Threads
  WRAPS PkgConfig::PNG PkgConfig::JPEG PkgConfig::SQLITE3 PkgConfig::LIBZIP)
skyloft_library(skyloft_engine_scene FOLDERS engine/scene LINKS skyloft_engine_base)
skyloft_library(skyloft_engine_widgets FOLDERS engine/widgets LINKS skyloft_engine_scene)
skyloft_library(skyloft_engine_render FOLDERS engine/render
  LINKS skyloft_engine_widgets PkgConfig::CAIRO PkgConfig::PANGOCAIRO)
# The subsystems: one library each, so a program takes only those it uses
# (a terminal tool needs no window).
skyloft_library(skyloft_engine_nrbf FOLDERS engine/nrbf LINKS skyloft_engine_base)
skyloft_library(skyloft_engine_process FOLDERS engine/process LINKS skyloft_engine_base WRAPS PkgConfig::GIO)
skyloft_library(skyloft_engine_net FOLDERS engine/net LINKS skyloft_engine_base PkgConfig::CURL)
skyloft_library(skyloft_engine_audio FOLDERS engine/audio LINKS skyloft_engine_scene WRAPS PkgConfig::SDL2 ${CMAKE_DL_LIBS})
skyloft_library(skyloft_engine_android FOLDERS engine/android LINKS skyloft_engine_scene)
target_link_libraries(skyloft_engine_android PRIVATE skyloft_build_info)
skyloft_library(skyloft_engine_analytics FOLDERS engine/analytics LINKS skyloft_engine_base)
skyloft_library(skyloft_engine_assets FOLDERS engine/assets LINKS skyloft_engine_widgets skyloft_engine_audio)
skyloft_library(skyloft_engine_window FOLDERS engine/window
  LINKS skyloft_engine_render PkgConfig::SDL2 PkgConfig::X11 PkgConfig::CAIRO)

# The framework's base, the stores, the subsystems, the app, the hosts.
skyloft_library(skyloft_core FOLDERS core LINKS skyloft_engine_scene)
skyloft_library(skyloft_data FOLDERS data LINKS skyloft_core skyloft_engine_nrbf PkgConfig::PUGIXML)
skyloft_library(skyloft_res FOLDERS res LINKS skyloft_core skyloft_engine_assets)
skyloft_library(skyloft_download FOLDERS download LINKS skyloft_core skyloft_engine_net)
skyloft_library(skyloft_ui FOLDERS ui LINKS skyloft_res skyloft_engine_render)
skyloft_library(skyloft_host FOLDERS host LINKS skyloft_core skyloft_engine_android)
# The installer, the self-update and the screens call each other: one layer.
skyloft_library(skyloft_app FOLDERS installer update screens
  LINKS skyloft_data skyloft_download skyloft_ui skyloft_host skyloft_engine_analytics WRAPS simdjson::simdjson)
skyloft_library(skyloft_sim FOLDERS sim LINKS skyloft_host WRAPS PkgConfig::HTTPLIB)
skyloft_library(skyloft_adb FOLDERS adb LINKS skyloft_engine_android skyloft_engine_process)
# The fleet: many headsets from one desktop, from the downloads, the
# catalogue's rules and the adb host; no panel and no window.
skyloft_library(skyloft_fleet FOLDERS fleet LINKS skyloft_app skyloft_adb)
skyloft_library(skyloft_startup FOLDERS startup LINKS skyloft_app)

# Everything but the command line, for the tests and the benchmarks.
add_library(skyloft INTERFACE)
target_link_libraries(skyloft INTERFACE skyloft_startup skyloft_sim skyloft_adb skyloft_fleet skyloft_engine_window
  skyloft_build_info)

# The description of the commands and what is made from it: parsing, help,
# man pages, completion, the config file (GLib's key-file reader).
skyloft_library(skyloft_cmdline FOLDERS cmdline LINKS PkgConfig::GLIB)

# The command line: three programs, each linking only what its commands use
# (src/cli/handed_over_commands.h). skyloft-installer, the one people type,
# runs the terminal tools (serve, fetch, data, check-server, ...) and loads
# no window library (SDL, cairo, pango, X, GL) nor GIO; it hands `run`,
# `demo` and the build's steps over to skyloft-installer-window (the app and
# its window), and `devices` to skyloft-installer-adb.
file(GLOB_RECURSE SKYLOFT_CLI_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/cli/*.cpp)
function(skyloft_cli_sources out)
  set(sources ${SKYLOFT_CLI_SOURCES})
  foreach(file ${ARGN})
    list(FILTER sources EXCLUDE REGEX "/src/cli/${file}$")
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
set(SKYLOFT_WINDOW_ONLY run_command.cpp demo_command.cpp pack_assets_command.cpp script_parser.cpp
  script_player.cpp headset_connection.cpp assets_check.cpp)
set(SKYLOFT_ADB_ONLY devices_command.cpp fleet_command.cpp headset_settings.cpp)
skyloft_cli_sources(SKYLOFT_WINDOW_SOURCES window_hand_over.cpp adb_hand_over.cpp)
skyloft_cli_sources(SKYLOFT_ADB_SOURCES ${SKYLOFT_WINDOW_ONLY} adb_hand_over.cpp)
skyloft_cli_sources(SKYLOFT_TERMINAL_SOURCES ${SKYLOFT_WINDOW_ONLY} ${SKYLOFT_ADB_ONLY})

add_executable(skyloft-installer-window ${SKYLOFT_WINDOW_SOURCES})
target_link_libraries(skyloft-installer-window PRIVATE skyloft skyloft_cmdline)
add_executable(skyloft-installer-adb ${SKYLOFT_ADB_SOURCES})
add_executable(skyloft-installer ${SKYLOFT_TERMINAL_SOURCES})
foreach(program skyloft-installer skyloft-installer-adb)
  target_link_libraries(${program} PRIVATE skyloft_startup skyloft_sim skyloft_adb skyloft_build_info skyloft_cmdline)
  # Only the shared libraries that the code it holds calls.
  target_link_options(${program} PRIVATE -Wl,--as-needed)
endforeach()
# The fleet runs the app's downloads and catalogue rules on many headsets.
target_link_libraries(skyloft-installer-adb PRIVATE skyloft_fleet)
add_dependencies(skyloft-installer skyloft-installer-window skyloft-installer-adb)
set_target_properties(skyloft-installer skyloft-installer-window skyloft-installer-adb PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
