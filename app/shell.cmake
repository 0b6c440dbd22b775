# The application, main window and command table: library app, executable plotrax.
add_library(app STATIC
  PlotApplication.cpp PlotApplication.hpp
  PlotWindow.cpp PlotWindow.hpp
  AboutBox.cpp AboutBox.hpp
  ${PLOTRAX_EXPORT_SOURCES})
target_link_libraries(app PUBLIC data plot dialogs print resources platform)
# plotrax --version tells the project's version.
target_compile_definitions(app PRIVATE PLOTRAX_VERSION="${PROJECT_VERSION}")

add_executable(plotrax main.cpp)
target_link_libraries(plotrax PRIVATE app platform_qt)

install(TARGETS plotrax RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES plotrax.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

plotrax_add_test(PlotWindowTest SOURCES tests/PlotWindowTest.cpp LIBS app platform_record)
plotrax_add_test(PlotWindowQtTest SOURCES tests/PlotWindowQtTest.cpp LIBS app platform_qt Qt6::Test
  ENVIRONMENT QT_QPA_PLATFORM=offscreen)
