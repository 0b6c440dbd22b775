# whole-program tests: package
# The Debian package built from a fresh copy of the tree, lintian-clean, with what it
# should hold. It does not depend on how this tree is built, so the sanitizer build leaves
# it out.
if(NOT PLOTRAX_SANITIZE)
  add_test(NAME PackageCheck COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/package_check.sh ${PROJECT_SOURCE_DIR})
  set_tests_properties(PackageCheck PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 1800 LABELS package)
endif()
