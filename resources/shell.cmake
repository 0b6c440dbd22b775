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
