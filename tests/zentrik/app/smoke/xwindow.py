"""Finding a top-level window by its title and asking it to close, as a window manager does."""
import time

from Xlib import X, XK, protocol
from Xlib.ext import xtest


def find_window(d, title):
    net_name = d.intern_atom("_NET_WM_NAME")
    utf8 = d.intern_atom("UTF8_STRING")
    pending = [d.screen().root]
    while pending:
        window = pending.pop()
        try:
            prop = window.get_full_property(net_name, utf8)
            if prop is not None and prop.value.decode("utf-8", "replace") == title:
                return window
            pending.extend(window.query_tree().children)
        except Exception:
            continue
    return None


def wait_for_window(d, title, timeout, poll=0.2):
    deadline = time.time() + timeout
    while time.time() < deadline:
        window = find_window(d, title)
        if window is not None:
            return window
        time.sleep(poll)
    return None


def request_close(d, window):
    """Sends WM_DELETE_WINDOW (xdotool windowclose destroys the window instead)."""
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                         data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(event, event_mask=X.NoEventMask)
    d.flush()


def press_keys(d, window, chords):
    """Gives Window the keyboard and presses each chord (key names held together) in turn,
    through the XTEST extension, as a keyboard would."""
    window.set_input_focus(X.RevertToParent, X.CurrentTime)
    d.sync()
    time.sleep(0.3)
    for chord in chords:
        codes = [d.keysym_to_keycode(XK.string_to_keysym(name)) for name in chord]
        for code in codes:
            xtest.fake_input(d, X.KeyPress, code)
        for code in reversed(codes):
            xtest.fake_input(d, X.KeyRelease, code)
        d.sync()
        time.sleep(0.05)
    time.sleep(0.3)
