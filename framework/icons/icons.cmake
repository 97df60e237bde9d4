# Icon pictures: SVG sources of ours rendered at build time to the PNG files
# that IconSet loads from the "images" folder beside the programs.
add_executable(navu_iconrender ${CMAKE_CURRENT_LIST_DIR}/IconRender.cpp)
target_link_libraries(navu_iconrender PRIVATE Qt5::Gui Qt5::Svg)

file(GLOB _navu_icon_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.svg)
set(_navu_icon_pngs)
foreach(_svg IN LISTS _navu_icon_sources)
  get_filename_component(_name ${_svg} NAME_WE)
  list(APPEND _navu_icon_pngs ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/images/${_name}.png)
endforeach()
add_custom_command(
  OUTPUT ${_navu_icon_pngs}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:navu_iconrender> ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/images 64 ${_navu_icon_sources}
  DEPENDS navu_iconrender ${_navu_icon_sources}
  COMMENT "Rendering icons into images/"
  VERBATIM)
add_custom_target(navu_icons ALL DEPENDS ${_navu_icon_pngs})
add_dependencies(navu_framework navu_icons)
