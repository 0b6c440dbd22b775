# whole-program tests: aspect
# The window keeps its aspect ratio in a real X server (Xvfb), driven with xdotool.
add_test(NAME AspectResizeEndToEnd COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/aspect_e2e.sh $<TARGET_FILE:plotrax>)
set_tests_properties(AspectResizeEndToEnd PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 90 LABELS display)
