# The data-set list's commands and the error box.
