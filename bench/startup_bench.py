#!/usr/bin/env python3
"""Start-up time of Zentrik, from the process start to its window showing the last project of
5,000 objects reopened through AutoLoad; the best of BENCH_RUNS runs (3 unless set). Run it
under xvfb-run. Target: below 0.5 s.

usage: startup_bench.py ZENTRIK WRITE_PROJECT WORKDIR
"""
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "zentrik", "app", "smoke"))
from Xlib import display  # noqa: E402

from xwindow import request_close, wait_for_window  # noqa: E402


def main():
    zentrik, write_project, work = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, "config"))
    project = os.path.join(work, "project")
    subprocess.run([write_project, project, "large", "5000"], check=True)
    first = os.path.join(project, "large.alp")
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"))
    d = display.Display()
    best = None
    for _ in range(int(os.environ.get("BENCH_RUNS", "3"))):
        with open(os.path.join(work, "config", "Zentrik.conf"), "w") as settings:
            settings.write("[%General]\nLanguage=E\nAutoLoad=" + first + "\n")
        start = time.perf_counter()
        process = subprocess.Popen([zentrik], env=env)
        window = wait_for_window(d, "Zentrik for AVR - " + first, 30, poll=0.005)
        elapsed = time.perf_counter() - start
        if window is None:
            process.kill()
            sys.exit("no window")
        request_close(d, window)
        process.wait(timeout=30)
        best = elapsed if best is None else min(best, elapsed)
    print("start to shown window, 5,000 objects: %.3f s (target < 0.5 s)" % best)


if __name__ == "__main__":
    main()
