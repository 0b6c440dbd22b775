# whole-program tests: print
