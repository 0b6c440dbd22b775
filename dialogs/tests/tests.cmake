# Tests of the option dialogs: the logic on the recording backend, the dialogs on Qt.
plotrax_add_test(ResizeToAspectTest
  SOURCES tests/ResizeToAspectTest.cpp tests/TestResources.cpp tests/TestResources.hpp
          tests/RecordedMainWindow.cpp tests/RecordedMainWindow.hpp
  LIBS dialogs resources platform_record)
plotrax_add_test(OptionCommandsTest
  SOURCES tests/OptionCommandsTest.cpp tests/TestResources.cpp tests/TestResources.hpp
          tests/RecordedMainWindow.cpp tests/RecordedMainWindow.hpp
  LIBS dialogs data resources platform_record)
plotrax_add_test(DialogItemsTest
  SOURCES tests/DialogItemsTest.cpp tests/TestResources.cpp tests/TestResources.hpp
  LIBS dialogs resources platform_record)
plotrax_add_test(QtOptionDialogsTest
  SOURCES tests/QtOptionDialogsTest.cpp tests/TestResources.cpp tests/TestResources.hpp
  LIBS dialogs resources platform_qt Qt6::Test
  ENVIRONMENT QT_QPA_PLATFORM=offscreen)
