# plotrax --export and --help: drawing into picture files without a window.
set(PLOTRAX_EXPORT_SOURCES CommandLineTool.cpp CommandLineTool.hpp)
