# whole-program tests: export
