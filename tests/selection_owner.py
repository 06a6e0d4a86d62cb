#!/usr/bin/python3
"""A broken X selection owner, for the paste tests and the bench.

    selection_owner.py SELECTION MODE TEXT

takes SELECTION (CLIPBOARD or PRIMARY), prints "owning" once it holds it,
and answers TARGETS (TARGETS, UTF8_STRING) at once, but the text never
comes whole:

    silent      never answers the request for the text
    exits       exits when asked for the text
    incr-exits  begins an incremental (INCR) transfer of it, then exits
    trickle     sends it incrementally, one byte a piece, a piece every
                50 ms

It ends when it loses the selection.
"""

import sys
import time

from Xlib import X, Xatom, display
from Xlib.protocol import event

TRICKLE_PAUSE = 0.05


def notify(request, prop):
    request.requestor.send_event(
        event.SelectionNotify(time=request.time, requestor=request.requestor,
                              selection=request.selection, target=request.target,
                              property=prop))


def wait_for_deletion(dpy, request):
    while True:
        e = dpy.next_event()
        if e.type == X.SelectionClear:
            sys.exit(0)
        if (e.type == X.PropertyNotify and e.window == request.requestor
                and e.atom == request.property and e.state == X.PropertyDelete):
            return


def trickle(dpy, request, text, utf8, incr):
    request.requestor.change_attributes(event_mask=X.PropertyChangeMask)
    request.requestor.change_property(request.property, incr, 32, [len(text)])
    notify(request, request.property)
    dpy.flush()
    for i in range(len(text) + 1):
        wait_for_deletion(dpy, request)
        time.sleep(TRICKLE_PAUSE)
        request.requestor.change_property(request.property, utf8, 8, text[i:i + 1])
        dpy.flush()


def main():
    selection_name, mode, text = sys.argv[1], sys.argv[2], sys.argv[3].encode()
    dpy = display.Display()
    window = dpy.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
    selection = dpy.intern_atom(selection_name)
    targets = dpy.intern_atom('TARGETS')
    utf8 = dpy.intern_atom('UTF8_STRING')
    incr = dpy.intern_atom('INCR')
    window.set_selection_owner(selection, X.CurrentTime)
    if dpy.get_selection_owner(selection) != window:
        sys.exit('selection_owner.py: the selection was not taken')
    print('owning', flush=True)
    while True:
        request = dpy.next_event()
        if request.type == X.SelectionClear:
            return
        if request.type != X.SelectionRequest:
            continue
        if request.target == targets:
            request.requestor.change_property(request.property, Xatom.ATOM, 32, [targets, utf8])
            notify(request, request.property)
            dpy.flush()
        elif mode == 'exits':
            return
        elif mode == 'incr-exits':
            request.requestor.change_property(request.property, incr, 32, [len(text)])
            notify(request, request.property)
            dpy.flush()
            return
        elif mode == 'trickle':
            trickle(dpy, request, text, utf8, incr)


if __name__ == '__main__':
    main()
