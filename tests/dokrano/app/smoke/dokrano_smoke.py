#!/usr/bin/env python3
"""Real-window smoke test, run under xvfb-run: Dokrano opens a document given on its command
line, takes typed text into the first item's body, assembles it on Ctrl+E into a window captioned
with the file's name, asks whether to save the document when the window system closes it, saves
on Return and exits 0; the file holds the text and the per-user file
association names the program.

usage: dokrano_smoke.py DOKRANO TEMPLATE WORKDIR
"""
import os
import shutil
import subprocess
import sys

from Xlib import display

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "zentrik", "app", "smoke"))
from xwindow import press_keys, request_close, wait_for_window  # noqa: E402

TYPED = "smoketyped"


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def main():
    dokrano, template, work = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    env = dict(os.environ)
    for name, sub in (("HOME", "home"), ("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"),
                      ("XDG_RUNTIME_DIR", "run")):
        env[name] = os.path.join(work, sub)
        os.makedirs(env[name], mode=0o700)
    document = os.path.join(work, "doc.dk")
    shutil.copyfile(template, document)
    process = subprocess.Popen([dokrano, document], env=env)
    try:
        d = display.Display()
        title = "Dokrano - [" + document + "]"
        window = wait_for_window(d, title, 30)
        if window is None:
            fail("no window titled " + title)
        # The tree takes the focus and its first item; Tab goes on to the body.
        press_keys(d, window, [["Tab"]] + [[c] for c in TYPED] + [["Control_L", "e"]])
        assembled = wait_for_window(d, "Dokrano - [doc.dk]", 30)
        if assembled is None:
            fail("no assembled window")
        request_close(d, assembled)
        question = wait_for_window(d, "Dokrano", 30)
        if question is None:
            fail("no save question")
        press_keys(d, question, [["Return"]])
        code = process.wait(timeout=30)
    finally:
        if process.poll() is None:
            process.kill()
    if code != 0:
        fail("exit code %d" % code)
    with open(document, "rb") as saved:
        if TYPED.encode() not in saved.read():
            fail("the typed text is not in the document")
    with open(os.path.join(work, "data", "applications", "dokrano.desktop")) as entry:
        if "Exec=" + os.path.realpath(dokrano) + " %f\n" not in entry.read():
            fail("no file association for this program")
    print("ok")


if __name__ == "__main__":
    main()
