#!/usr/bin/env python3
"""Real-window smoke test, run under xvfb-run: Zentrik reopens the last project from its
settings, gets a WM_DELETE_WINDOW from the window system, and exits 0 having written AutoLoad
and the project's desktop file.

usage: zentrik_smoke.py ZENTRIK WRITE_PROJECT WORKDIR
"""
import os
import shutil
import subprocess
import sys
import time

from Xlib import X, display, protocol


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


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def main():
    zentrik, write_project, work = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, "config"))
    project = os.path.join(work, "project")
    subprocess.run([write_project, project, "smoke", "0", "second"], check=True)
    first = os.path.join(project, "smoke.alp")
    with open(os.path.join(work, "config", "Zentrik.conf"), "w") as settings:
        settings.write("[%General]\nLanguage=E\nAutoLoad=" + first + "\n")
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"))
    process = subprocess.Popen([zentrik], env=env)
    try:
        d = display.Display()
        title = "Zentrik for AVR - " + first
        window = None
        deadline = time.time() + 30
        while window is None and time.time() < deadline:
            window = find_window(d, title)
            if window is None:
                time.sleep(0.2)
        if window is None:
            fail("no window titled " + title)
        protocols = d.intern_atom("WM_PROTOCOLS")
        delete = d.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(event, event_mask=X.NoEventMask)
        d.flush()
        code = process.wait(timeout=30)
    finally:
        if process.poll() is None:
            process.kill()
    if code != 0:
        fail("exit code %d" % code)
    with open(os.path.join(work, "config", "Zentrik.conf")) as settings:
        text = settings.read()
    if "AutoLoad=" + first not in text:
        fail("AutoLoad not written:\n" + text)
    with open(os.path.join(project, "smoke.ini"), "rb") as desktop:
        ini = desktop.read()
    if b"[MainWindow]\r\n" not in ini or b"Page1=second.alg\r\n" not in ini:
        fail("desktop file not written:\n" + ini.decode("latin-1"))
    print("ok")


if __name__ == "__main__":
    main()
