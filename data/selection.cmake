# The data-set list's commands and the error box.
target_sources(data PRIVATE
  ShowError.cpp ShowError.hpp
  SelectionCommands.cpp SelectionCommands.hpp)

plotrax_add_test(SelectionCommandsTest SOURCES tests/SelectionCommandsTest.cpp LIBS data platform_record)
plotrax_add_test(ShowErrorTest SOURCES tests/ShowErrorTest.cpp LIBS data platform_record)
