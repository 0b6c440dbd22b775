# whole-program tests: shell
# The built program in a private X server: window geometry, keys, exit code; and its
# refusals of a mistyped option and of a start without any display.
if(TARGET plotrax)
  add_test(NAME ShellEndToEnd
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/shell/shell_e2e.sh $<TARGET_FILE:plotrax>
            ${CMAKE_CURRENT_SOURCE_DIR}/shell/rising.txt ${CMAKE_CURRENT_SOURCE_DIR}/shell/falling.txt)
  set_tests_properties(ShellEndToEnd PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60 RUN_SERIAL TRUE)
endif()

# Starting Qt: no display or one that cannot be opened, a picture without one and its
# private runtime folder, the program's arguments kept whole.
if(TARGET platform_qt)
  plotrax_add_test(StartPlatformTest SOURCES shell/StartPlatformTest.cpp LIBS platform_qt)
endif()
