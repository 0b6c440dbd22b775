# Dialog templates 200 and 300.
target_sources(resources PRIVATE OptionDialogs.cpp OptionDialogs.hpp)
