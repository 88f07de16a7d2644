"""Finding a top-level window by its title and asking it to close, as a window manager does."""
from Xlib import X, protocol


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
    import time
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
