# Menu 100, "AccTable", "ABOUT", the string table and icon 1. The icon's PNG is built into
# the program as well, so that it shows when the program runs from its build folder.
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/plotrax.png PLOTRAX_ICON_HEX HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," PLOTRAX_ICON_BYTES "${PLOTRAX_ICON_HEX}")
configure_file(PlotraxIcon.cpp.in ${CMAKE_CURRENT_BINARY_DIR}/PlotraxIcon.cpp @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS plotrax.png)

target_sources(resources PRIVATE
  PlotraxResources.cpp PlotraxResources.hpp
  ${CMAKE_CURRENT_BINARY_DIR}/PlotraxIcon.cpp)

install(FILES plotrax.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps)

# The desktop's larger icons: the same picture as a scalable SVG, and PNGs drawn from it.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(PLOTRAX_ICON_PNGS)
foreach(size 48 64 128 256)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size})
  add_custom_command(OUTPUT ${folder}/plotrax.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${folder}/plotrax.png
            ${CMAKE_CURRENT_SOURCE_DIR}/plotrax.svg
    DEPENDS plotrax.svg
    VERBATIM)
  list(APPEND PLOTRAX_ICON_PNGS ${folder}/plotrax.png)
  install(FILES ${folder}/plotrax.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(icons ALL DEPENDS ${PLOTRAX_ICON_PNGS})
install(FILES plotrax.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
