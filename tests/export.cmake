# The command-line reader shared by the window and plotrax --export.
plotrax_add_test(CommandLineTest SOURCES export/CommandLineTest.cpp LIBS app platform_record)

# plotrax --export as a whole program, compared with what the recording backend records.
if(TARGET plotrax)
  add_executable(RecordedLabels export/RecordedLabels.cpp)
  target_link_libraries(RecordedLabels PRIVATE data plot resources platform_record)

  plotrax_add_test(ExportTest SOURCES export/ExportTest.cpp LIBS Qt6::Gui)
  add_dependencies(ExportTest plotrax RecordedLabels)
  target_compile_definitions(ExportTest PRIVATE
    PLOTRAX_EXE="$<TARGET_FILE:plotrax>"
    RECORDED_LABELS_EXE="$<TARGET_FILE:RecordedLabels>"
    EXPORT_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/export")
endif()

# Drawing into a picture while memory runs out, in a child process with a capped address space.
plotrax_add_test(DrawMemoryTest SOURCES export/DrawMemoryTest.cpp LIBS data plot resources platform_qt
  ENVIRONMENT QT_QPA_PLATFORM=offscreen)
