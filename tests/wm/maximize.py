#!/usr/bin/python3
"""Asks the window manager to maximize a window, as its maximize button or a double
click on the title bar does: a _NET_WM_STATE message to the root window.

    maximize.py WINDOW
"""

import sys

from Xlib import X, display
from Xlib.protocol import event

d = display.Display()
window = d.create_resource_object("window", int(sys.argv[1], 0))
atom = d.intern_atom
ADD, FROM_PAGER = 1, 2
message = event.ClientMessage(window=window, client_type=atom("_NET_WM_STATE"),
                              data=(32, [ADD, atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                                         atom("_NET_WM_STATE_MAXIMIZED_HORZ"), FROM_PAGER, 0]))
d.screen().root.send_event(message, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
d.flush()
