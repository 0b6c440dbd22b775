# The application, main window and command table: library app, executable plotrax.
add_library(app STATIC
  PlotApplication.cpp PlotApplication.hpp
  PlotWindow.cpp PlotWindow.hpp
  AboutBox.cpp AboutBox.hpp
  ${PLOTRAX_EXPORT_SOURCES})
target_link_libraries(app PUBLIC data plot dialogs print resources platform)

add_executable(plotrax main.cpp)
target_link_libraries(plotrax PRIVATE app platform_qt)

install(TARGETS plotrax RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES plotrax.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The manual page and the software centres' description carry the project's version.
configure_file(plotrax.1.in ${CMAKE_CURRENT_BINARY_DIR}/plotrax.1 @ONLY)
configure_file(invalid.plotrax.Plotrax.metainfo.xml.in
               ${CMAKE_CURRENT_BINARY_DIR}/invalid.plotrax.Plotrax.metainfo.xml @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/plotrax.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/invalid.plotrax.Plotrax.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

plotrax_add_test(PlotWindowTest SOURCES tests/PlotWindowTest.cpp LIBS app platform_record)
plotrax_add_test(PlotWindowQtTest SOURCES tests/PlotWindowQtTest.cpp LIBS app platform_qt Qt6::Test
  ENVIRONMENT QT_QPA_PLATFORM=offscreen)
