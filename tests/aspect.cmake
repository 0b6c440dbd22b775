# whole-program tests: aspect
