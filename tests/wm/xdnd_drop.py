#!/usr/bin/python3
"""Drops files on an X window as a file manager does, through XDND: XdndEnter,
XdndPosition until the target accepts, XdndDrop, then answers the target's request for
the selection with the files as text/uri-list and waits for XdndFinished.

    xdnd_drop.py WINDOW X Y FILE...

WINDOW is the top-level X window (decimal or 0x hex), X, Y the drop point in root
coordinates. Exits 0 once the target has finished with the drop, 1 when it refuses it or
does not answer within the time allowed (XDND_TIMEOUT seconds, default 60).
"""

import os
import select
import sys
import time
import urllib.parse

from Xlib import X, Xatom, display
from Xlib.protocol import event

VERSION = 5


def fail(text):
    print("xdnd_drop: " + text, file=sys.stderr)
    sys.exit(1)


def main():
    if len(sys.argv) < 5:
        fail("usage: xdnd_drop.py WINDOW X Y FILE...")
    target_id = int(sys.argv[1], 0)
    x, y = int(sys.argv[2]), int(sys.argv[3])
    paths = [os.path.abspath(p) for p in sys.argv[4:]]
    uris = "".join("file://" + urllib.parse.quote(p) + "\r\n" for p in paths).encode()
    deadline = time.monotonic() + float(os.environ.get("XDND_TIMEOUT", "60"))

    d = display.Display()
    atom = lambda name: d.intern_atom(name)
    aware, selection = atom("XdndAware"), atom("XdndSelection")
    enter, position, status = atom("XdndEnter"), atom("XdndPosition"), atom("XdndStatus")
    drop, finished, leave = atom("XdndDrop"), atom("XdndFinished"), atom("XdndLeave")
    copy, uri_list = atom("XdndActionCopy"), atom("text/uri-list")

    root = d.screen().root
    target = d.create_resource_object("window", target_id)
    source = root.create_window(-10, -10, 1, 1, 0, X.CopyFromParent, X.InputOnly, X.CopyFromParent,
                                event_mask=X.PropertyChangeMask)
    # A server time for the selection: the one of a property change of our own.
    source.change_property(atom("_XDND_DROP_TIME"), Xatom.STRING, 8, b"t")
    d.flush()
    stamp = X.CurrentTime
    while stamp == X.CurrentTime:
        e = next_event(d, deadline)
        if e.type == X.PropertyNotify:
            stamp = e.time
    source.set_selection_owner(selection, stamp)

    prop = target.get_full_property(aware, Xatom.ATOM)
    if prop is None or not prop.value:
        fail("window %#x is not XdndAware" % target_id)
    version = min(VERSION, int(prop.value[0]))

    def send(kind, data):
        message = event.ClientMessage(window=target, client_type=kind, data=(32, [source.id] + data))
        target.send_event(message)
        d.flush()

    send(enter, [version << 24, uri_list, 0, 0])
    accepted = False
    while not accepted:
        send(position, [0, (x << 16) | y, stamp, copy])
        answer = wait_for(d, deadline, lambda e: e.type == X.ClientMessage and e.client_type == status,
                          source, uris, selection, uri_list)
        accepted = bool(answer.data[1][1] & 1)
        if not accepted:
            time.sleep(0.1)
    send(drop, [0, stamp, 0, 0])
    done = wait_for(d, deadline, lambda e: e.type == X.ClientMessage and e.client_type == finished,
                    source, uris, selection, uri_list)
    if version >= 5 and not (done.data[1][1] & 1):
        fail("the window refused the drop")


def next_event(d, deadline):
    while not d.pending_events():
        left = deadline - time.monotonic()
        if left <= 0:
            fail("no answer from the window in time")
        select.select([d], [], [], min(left, 0.5))
    return d.next_event()


def wait_for(d, deadline, wanted, source, uris, selection, uri_list):
    """The next event `wanted` picks; selection requests meanwhile get the files."""
    while True:
        e = next_event(d, deadline)
        if e.type == X.SelectionRequest and e.selection == selection:
            prop = e.property if e.property != X.NONE else e.target
            if e.target == uri_list:
                e.requestor.change_property(prop, uri_list, 8, uris)
            else:
                prop = X.NONE
            notify = event.SelectionNotify(time=e.time, requestor=e.requestor, selection=e.selection,
                                           target=e.target, property=prop)
            e.requestor.send_event(notify)
            d.flush()
        elif wanted(e):
            return e


if __name__ == "__main__":
    main()
