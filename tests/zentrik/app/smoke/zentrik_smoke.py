#!/usr/bin/env python3
"""Real-window smoke test, run under xvfb-run: Zentrik reopens the last project from its
settings, compiles it and opens the simulator with its processor window at F9; a
WM_DELETE_WINDOW from the window system ends the simulation; then it takes typed keys (a new
field and its text), gets a second WM_DELETE_WINDOW, saves the page when asked, and exits 0
having written the page, AutoLoad and the project's desktop file.

usage: zentrik_smoke.py ZENTRIK WRITE_PROJECT WORKDIR
"""
import os
import shutil
import subprocess
import sys

from Xlib import display

from xwindow import press_keys, request_close, wait_for_window

TYPED = "smoketyped"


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
        window = wait_for_window(d, title, 30)
        if window is None:
            fail("no window titled " + title)
        # Run with Simulator.
        subprocess.run(["xdotool", "windowfocus", "--sync", str(window.id)], check=True)
        subprocess.run(["xdotool", "key", "--window", str(window.id), "F9"], check=True)
        if wait_for_window(d, "Processor", 30) is None:
            fail("no processor window after Run with Simulator")
        if not os.path.exists(os.path.join(project, "smoke.bin")):
            fail("no program image")
        request_close(d, window)
        try:
            process.wait(timeout=2)
            fail("a close during the simulation ended the program")
        except subprocess.TimeoutExpired:
            pass
        # To the first chain's vertex, a new field after it, and its text.
        press_keys(d, window, [["Next"], ["Alt_L", "f"]] + [[c] for c in TYPED])
        request_close(d, window)
        question = wait_for_window(d, "Zentrik", 30)
        if question is None:
            fail("no save question")
        press_keys(d, question, [["Return"]])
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
    pages = []
    for name in ("smoke.alp", "second.alg"):
        with open(os.path.join(project, name), "rb") as page:
            pages.append(page.read())
    if not any(TYPED.encode() in page for page in pages):
        fail("the typed text is in no page file")
    with open(os.path.join(project, "smoke.ini"), "rb") as desktop:
        ini = desktop.read()
    if b"[MainWindow]\r\n" not in ini or b"Page1=second.alg\r\n" not in ini:
        fail("desktop file not written:\n" + ini.decode("latin-1"))
    print("ok")


if __name__ == "__main__":
    main()
