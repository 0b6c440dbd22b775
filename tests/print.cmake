# whole-program tests: print
# One Print through a private CUPS daemon into a PDF queue (skipped without root or CUPS).
# With the program built, Alt+P in its window under Xvfb prints a second time.
if(TARGET plotrax)
  set(PLOTRAX_PRINT_PROGRAM $<TARGET_FILE:plotrax>)
endif()
add_test(NAME PrintQueue
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/print_queue.sh $<TARGET_FILE:PrintToDefaultPrinter> ${PLOTRAX_PRINT_PROGRAM})
set_tests_properties(PrintQueue PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180 LABELS "printer;display")
# The expected labels come from the recording backend (tests/export.cmake builds it).
if(TARGET RecordedLabels)
  set_property(TEST PrintQueue APPEND PROPERTY
    ENVIRONMENT "PLOTRAX_RECORDED_LABELS=$<TARGET_FILE:RecordedLabels>")
endif()
