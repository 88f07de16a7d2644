#!/usr/bin/env python3
"""A minimal reparenting window manager for tests under Xvfb, where without one a window's
frame and client coincide: every top-level window gets a frame with a 20 px title bar and
1 px borders (win_gravity NorthWest places the frame at the requested position, Static the
client), and a withdrawn window goes back to the root where its client stood, as ICCCM asks.
Prints "ready" once it manages the screen."""
from Xlib import X, display, Xatom
from Xlib.protocol import event

LEFT, TOP = 1, 20
d = display.Display()
root = d.screen().root
root.change_attributes(event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
d.sync()
frames = {}  # client id -> frame
EXT = d.intern_atom('_NET_FRAME_EXTENTS')

def gravity(w):
    try:
        h = w.get_wm_normal_hints()
        if h and (h.flags & 512):  # PWinGravity
            return h.win_gravity
    except Exception:
        pass
    return X.NorthWestGravity

def frame_pos(w, x, y):
    return (x - LEFT, y - TOP) if gravity(w) == X.StaticGravity else (x, y)

def notify(w, f):
    g = w.get_geometry()
    fg = f.get_geometry()
    ev = event.ConfigureNotify(window=w, event=w, above_sibling=X.NONE, x=fg.x + LEFT, y=fg.y + TOP,
                               width=g.width, height=g.height, border_width=0, override=False)
    w.send_event(ev, event_mask=X.StructureNotifyMask)

print("ready", flush=True)
while True:
    e = d.next_event()
    if e.type == X.MapRequest:
        w = e.window
        if w.id in frames:
            frames[w.id].map(); w.map(); continue
        g = w.get_geometry()
        fx, fy = frame_pos(w, g.x, g.y)
        f = root.create_window(fx, fy, g.width + 2 * LEFT, g.height + TOP + LEFT, 0, X.CopyFromParent,
                               background_pixel=d.screen().black_pixel,
                               event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        w.change_property(EXT, Xatom.CARDINAL, 32, [LEFT, LEFT, TOP, LEFT])
        w.reparent(f, LEFT, TOP)
        frames[w.id] = f
        f.map(); w.map()
        d.sync()
        notify(w, f)
    elif e.type == X.ConfigureRequest:
        w = e.window
        f = frames.get(w.id)
        if f is None:
            args = {}
            if e.value_mask & X.CWX: args['x'] = e.x
            if e.value_mask & X.CWY: args['y'] = e.y
            if e.value_mask & X.CWWidth: args['width'] = e.width
            if e.value_mask & X.CWHeight: args['height'] = e.height
            w.configure(**args)
            continue
        g = w.get_geometry(); fg = f.get_geometry()
        width = e.width if e.value_mask & X.CWWidth else g.width
        height = e.height if e.value_mask & X.CWHeight else g.height
        fx, fy = fg.x, fg.y
        if e.value_mask & (X.CWX | X.CWY):
            x = e.x if e.value_mask & X.CWX else fg.x + LEFT
            y = e.y if e.value_mask & X.CWY else fg.y + TOP
            fx, fy = frame_pos(w, x, y)
        f.configure(x=fx, y=fy, width=width + 2 * LEFT, height=height + TOP + LEFT)
        w.configure(width=width, height=height)
        d.sync()
        notify(w, f)
    elif e.type == X.UnmapNotify:
        f = frames.get(e.window.id)
        if f is not None and e.event.id == f.id:
            # Withdrawn: back to the root where the client stood, as ICCCM asks.
            fg = f.get_geometry()
            frames.pop(e.window.id)
            e.window.reparent(root, fg.x + LEFT, fg.y + TOP)
            f.destroy()
            d.sync()
    elif e.type == X.DestroyNotify:
        f = frames.pop(e.window.id, None)
        if f is not None:
            f.destroy()
