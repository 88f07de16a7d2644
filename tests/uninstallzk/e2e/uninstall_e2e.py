#!/usr/bin/env python3
"""Install, register and uninstall, under xvfb-run: the build is installed into a sandbox
prefix inside an otherwise empty vendor folder, with a sandboxed home; Zentrik started once
from there registers the installation; the hand-over value is set as Zentrik's uninstall
command sets it; uninstallzk, answered No then Yes then OK through real message boxes,
removes the prefix, the vendor folder, the start-menu folder and every Zentrik setting, while
a file outside that a link inside the installation points at survives.

usage: uninstall_e2e.py BUILD_DIR WORKDIR
"""
import os
import shutil
import subprocess
import sys
import time

from Xlib import display

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "zentrik", "app", "smoke"))
from xwindow import find_window, press_keys, request_close, wait_for_window  # noqa: E402


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def wait_for_new_window(d, title, old, timeout=30):
    deadline = time.time() + timeout
    while time.time() < deadline:
        window = find_window(d, title)
        if window is not None and window.id != old:
            return window
        time.sleep(0.2)
    fail("no new window titled " + title)


def main():
    build, work = sys.argv[1:3]
    shutil.rmtree(work, ignore_errors=True)
    prefix = os.path.join(work, "vendor", "zentrik")
    home = os.path.join(work, "home")
    config = os.path.join(home, ".config")
    data = os.path.join(home, ".local", "share")
    outside = os.path.join(work, "outside")
    for folder in (config, data, outside):
        os.makedirs(folder)
    with open(os.path.join(outside, "sentinel"), "w") as sentinel:
        sentinel.write("keep")
    subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True, stdout=subprocess.DEVNULL)
    os.symlink(outside, os.path.join(prefix, "share", "zentrik", "outside-link"))
    env = {k: v for k, v in os.environ.items() if k != "ZENTRIK_DATA_DIR"}
    env.update(HOME=home, XDG_CONFIG_HOME=config, XDG_DATA_HOME=data)
    settings = os.path.join(config, "Zentrik.conf")
    menu = os.path.join(data, "applications", "zentrik")
    d = display.Display()

    zentrik = subprocess.Popen([os.path.join(prefix, "bin", "zentrik")], env=env)
    window = wait_for_window(d, "Zentrik for AVR", 30)
    if window is None:
        fail("Zentrik did not start from the installation")
    request_close(d, window)
    if zentrik.wait(timeout=30) != 0:
        fail("Zentrik did not close cleanly")
    with open(settings) as text:
        registered = text.read()
    if prefix not in registered or menu not in registered:
        fail("the installation was not registered:\n" + registered)
    if not os.path.exists(os.path.join(menu, "zentrik.desktop")):
        fail("no start-menu entry")
    with open(settings, "w") as text:
        text.write(registered.replace("[Versions]\n", "[Versions]\nUninstall=V40\n"))

    uninstaller = subprocess.Popen([os.path.join(prefix, "bin", "uninstallzk")], env=env)
    old = None
    for key in ("n", "y", "Return"):
        box = wait_for_new_window(d, "Uninstall", old)
        old = box.id
        press_keys(d, box, [[key]])
    if uninstaller.wait(timeout=30) != 0:
        fail("uninstallzk did not end with 0")
    for gone in (prefix, os.path.dirname(prefix), menu):
        if os.path.lexists(gone):
            fail(gone + " is still there")
    with open(os.path.join(outside, "sentinel")) as sentinel:
        if sentinel.read() != "keep":
            fail("the file behind the link was touched")
    with open(settings) as text:
        left = text.read()
    if "[" in left:
        fail("settings are left:\n" + left)
    print("PASS")


if __name__ == "__main__":
    main()
