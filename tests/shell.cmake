# whole-program tests: shell
