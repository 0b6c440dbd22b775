# plotrax --export and --help.
set(PLOTRAX_EXPORT_SOURCES CommandLineTool.cpp CommandLineTool.hpp)
