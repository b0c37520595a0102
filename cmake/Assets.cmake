# Packs assets/<package>/ into build/assets/Android/<package> (zip files), writes
# the main package build/assets/Android/Android with the manifest of
# dependencies, and copies assets/Resources/ to build/assets/Resources/.
# Pictures kept as SVG text are turned into PNG files first (rsvg-convert), so
# every asset is edited as text and rebuilt. The packing is done by the
# installer's own `pack-assets` command, which also checks every template.
set(SKYLOFT_ASSET_SOURCE ${CMAKE_SOURCE_DIR}/assets)
set(SKYLOFT_ASSET_GENERATED ${CMAKE_BINARY_DIR}/asset-gen)
set(SKYLOFT_ASSET_OUT ${CMAKE_BINARY_DIR}/assets)

find_program(RSVG_CONVERT rsvg-convert)

file(GLOB_RECURSE SKYLOFT_ASSET_FILES CONFIGURE_DEPENDS ${SKYLOFT_ASSET_SOURCE}/*)
set(SKYLOFT_GENERATED_PNGS)
foreach(file ${SKYLOFT_ASSET_FILES})
  if(NOT file MATCHES "\\.svg$")
    continue()
  endif()
  if(NOT RSVG_CONVERT)
    message(FATAL_ERROR "rsvg-convert (Debian package librsvg2-bin) is needed to build ${file}")
  endif()
  file(RELATIVE_PATH rel ${SKYLOFT_ASSET_SOURCE} ${file})
  string(REGEX REPLACE "\\.svg$" ".png" rel_png ${rel})
  set(png ${SKYLOFT_ASSET_GENERATED}/${rel_png})
  get_filename_component(png_dir ${png} DIRECTORY)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${png_dir}
    COMMAND ${RSVG_CONVERT} -o ${png} ${file}
    DEPENDS ${file}
    COMMENT "Drawing ${rel_png}"
    VERBATIM)
  list(APPEND SKYLOFT_GENERATED_PNGS ${png})
endforeach()

set(SKYLOFT_ASSET_STAMP ${CMAKE_BINARY_DIR}/assets.stamp)
add_custom_command(OUTPUT ${SKYLOFT_ASSET_STAMP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SKYLOFT_ASSET_GENERATED}
  COMMAND $<TARGET_FILE:skyloft-installer-window> pack-assets
          --source ${SKYLOFT_ASSET_SOURCE} --generated ${SKYLOFT_ASSET_GENERATED} --out ${SKYLOFT_ASSET_OUT}
  COMMAND ${CMAKE_COMMAND} -E touch ${SKYLOFT_ASSET_STAMP}
  DEPENDS skyloft-installer-window ${SKYLOFT_ASSET_FILES} ${SKYLOFT_GENERATED_PNGS}
  COMMENT "Packing the asset packages"
  VERBATIM)
add_custom_target(assets ALL DEPENDS ${SKYLOFT_ASSET_STAMP})
