# Menu 100, "AccTable", "ABOUT", the string table and icon 1.
target_sources(resources PRIVATE PlotraxResources.cpp PlotraxResources.hpp)
