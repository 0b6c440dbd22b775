# The data-set list's commands and the error box.
target_sources(data PRIVATE
  ShowError.cpp ShowError.hpp
  SelectionCommands.cpp SelectionCommands.hpp)
