# The data file reader and the world bounds.
target_sources(data PRIVATE DataFileLoader.cpp DataFileLoader.hpp)
