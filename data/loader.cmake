# The data file reader and the world bounds.
target_sources(data PRIVATE
  DataFileScanner.cpp DataFileScanner.hpp
  DataFileReader.cpp DataFileReader.hpp
  DataFile.cpp DataFile.hpp
  DataFileLoader.cpp DataFileLoader.hpp)

plotrax_add_test(DataFileReaderTest SOURCES tests/DataFileReaderTest.cpp LIBS data)
plotrax_add_test(WorldBoundsTest SOURCES tests/WorldBoundsTest.cpp LIBS data)
plotrax_add_test(DataFileLoaderTest SOURCES tests/DataFileLoaderTest.cpp LIBS data platform_record
  DEFINITIONS PLOTRAX_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures"
              PLOTRAX_EXAMPLES="${PROJECT_SOURCE_DIR}/examples")
plotrax_add_test(DataFileMemoryTest SOURCES tests/DataFileMemoryTest.cpp LIBS data platform_record)
