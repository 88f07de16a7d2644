#!/usr/bin/env python3
"""Install, register and uninstall in sandboxes, under xvfb-run. Each case has a folder of its
own with the user's home and XDG folders; the build is installed there with `cmake --install`,
the installed Zentrik started once registers the installation, the hand-over value is set as
Zentrik's uninstall command sets it, and the installed uninstallzk is answered No, Yes and OK
through its real message boxes. Then the case checks what is left.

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

BUILD = ""
D = None


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


class Sandbox:
    """A user of the suite: home, XDG folders and settings inside Root."""

    def __init__(self, root, home=None):
        self.root = root
        self.home = home or os.path.join(root, "home")
        self.config = os.path.join(self.home, ".config")
        self.data = os.path.join(self.home, ".local", "share")
        for folder in (self.config, self.data):
            os.makedirs(folder, exist_ok=True)
        self.env = {k: v for k, v in os.environ.items() if k != "ZENTRIK_DATA_DIR"}
        self.env.update(HOME=self.home, XDG_CONFIG_HOME=self.config, XDG_DATA_HOME=self.data)
        self.settings = os.path.join(self.config, "Zentrik.conf")
        self.menu = os.path.join(self.data, "applications", "zentrik")

    def install(self, prefix, check=True):
        """Gives cmake's exit code and its messages; an install that does not end is a failure."""
        try:
            run = subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], stdout=subprocess.DEVNULL,
                                 stderr=subprocess.PIPE, text=True, errors="replace", timeout=120, env=self.env)
        except subprocess.TimeoutExpired:
            fail("the install into " + prefix + " did not end")
        if check and run.returncode != 0:
            fail("the install failed:\n" + run.stderr)
        return run.returncode, run.stderr

    def start(self, program, title):
        """Starts an installed program and closes it once its window shows."""
        process = subprocess.Popen([program], env=self.env)
        window = wait_for_window(D, title, 30)
        if window is None:
            fail(program + " did not start")
        request_close(D, window)
        if process.wait(timeout=30) != 0:
            fail(program + " did not close cleanly")

    def register(self, prefix):
        self.start(os.path.join(prefix, "bin", "zentrik"), "Zentrik for AVR")
        registered = self.read_settings()
        if os.path.realpath(prefix) not in registered or self.menu not in registered:
            fail("the installation was not registered:\n" + registered)

    def read_settings(self):
        with open(self.settings) as text:
            return text.read()

    def uninstall(self, prefix, keys=("n", "y", "Return"), wrapper=()):
        """Names version V40 for the uninstaller as Zentrik's uninstall command does and runs
        the installed uninstaller, answering its boxes."""
        text = self.read_settings()
        if "Uninstall=V40" not in text:
            with open(self.settings, "w") as out:
                out.write(text.replace("[Versions]\n", "[Versions]\nUninstall=V40\n"))
        process = subprocess.Popen(list(wrapper) + [os.path.join(prefix, "bin", "uninstallzk")], env=self.env)
        old = None
        for key in keys:
            deadline = time.time() + 30
            while True:
                box = find_window(D, "Uninstall")
                if box is not None and box.id != old:
                    break
                if time.time() > deadline:
                    fail("no box for " + key)
                time.sleep(0.2)
            old = box.id
            press_keys(D, box, [[key]])
        if process.wait(timeout=30) != 0:
            fail("uninstallzk did not end with 0")

    def registered(self):
        return "V40\\Destination%20folder=" in self.read_settings()

    def settings_left(self):
        return os.path.exists(self.settings)


def write(path, text="keep"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as out:
        out.write(text)


def expect_kept(paths):
    for path in paths:
        if not os.path.exists(path):
            fail(path + " was deleted")
        with open(path) as text:
            if text.read() != "keep":
                fail(path + " was touched")


def expect_gone(paths):
    for path in paths:
        if os.path.lexists(path):
            fail(path + " is still there")


def expect_there(paths):
    for path in paths:
        if not os.path.lexists(path):
            fail(path + " is gone")


def installed_icons(prefix, entries):
    """The icons that the desktop entries name, each installed in the prefix's icon theme and
    listed in the manifest."""
    with open(os.path.join(prefix, "share", "zentrik", ".zentrik-installation")) as text:
        manifest = text.read()
    icons = []
    for entry in entries:
        with open(entry) as text:
            names = [line[len("Icon="):] for line in text.read().splitlines() if line.startswith("Icon=")]
        if len(names) != 1:
            fail(entry + " names no icon")
        relative = os.path.join("share", "icons", "hicolor", "scalable", "apps", names[0] + ".svg")
        if not os.path.isfile(os.path.join(prefix, relative)) or "\nfile " + relative + " " not in manifest:
            fail(entry + " names the icon " + names[0] + ", which the install did not install")
        icons.append(os.path.join(prefix, relative))
    return icons


def vendor_folder_with_dokrano(work, mime_apps_before=None):
    """A prefix in a vendor folder the install makes, its name with a space and a '%'; Dokrano
    ran once and registered its documents for the user: all of it goes, Dokrano's association
    and the settings file too, and mimeapps.list when the registration made it."""
    user = Sandbox(work)
    mime_apps = os.path.join(user.config, "mimeapps.list")
    if mime_apps_before is not None:
        write(mime_apps, mime_apps_before)
    prefix = os.path.join(work, "vendor", "zentrik 4%")
    user.install(prefix)
    user.register(prefix)
    # Both entries name the installed program by its absolute path, quoted.
    exec_line = 'Exec="' + prefix.replace("%", "%%") + '/bin/zentrik"\n'
    for entry in (os.path.join(prefix, "share", "applications", "zentrik.desktop"),
                  os.path.join(user.menu, "zentrik.desktop")):
        with open(entry) as text:
            if exec_line not in text.read():
                fail(entry + " has no " + exec_line)
    if sorted(os.listdir(user.menu)) != [".zentrik-installation", "zentrik.desktop"]:
        fail("the start menu folder holds " + str(os.listdir(user.menu)))
    user.start(os.path.join(prefix, "bin", "dokrano"), "Dokrano")
    association = [os.path.join(user.data, "applications", "dokrano.desktop"),
                   os.path.join(user.data, "mime", "packages", "x-dokrano.xml"),
                   os.path.join(user.data, "mime", "application", "x-dokrano.xml")]
    expect_there(association)
    icons = installed_icons(prefix, [os.path.join(prefix, "share", "applications", "zentrik.desktop"),
                                     os.path.join(prefix, "share", "applications", "dokrano.desktop"),
                                     os.path.join(user.menu, "zentrik.desktop"), association[0]])
    # Dokrano's documents show its icon.
    with open(os.path.join(user.data, "mime", "icons")) as text:
        if "application/x-dokrano:dokrano\n" not in text.read():
            fail("Dokrano's documents have no icon of their own")
    with open(mime_apps) as text:
        values = [line.split("=", 1)[1].strip() for line in text.read().splitlines()
                  if line.split("=", 1)[0].strip() == "application/x-dokrano"]
    if len(values) != 1 or not values[0].startswith("dokrano.desktop;"):
        fail("Dokrano is not the one default for its documents: " + str(values))
    user.uninstall(prefix)
    expect_gone([prefix, os.path.dirname(prefix), user.menu] + association + icons)
    if mime_apps_before is None:
        expect_gone([mime_apps])
    else:
        with open(mime_apps) as text:
            left = text.read()
        if left != mime_apps_before:
            fail("mimeapps.list holds:\n" + left)
    if user.settings_left():
        fail("a settings file is left:\n" + user.read_settings())


def others_defaults_stay(work):
    """Others' defaults in mimeapps.list, one of them for Dokrano's documents written with
    blanks around '=': Dokrano goes first on that line, and after the uninstall the file is as
    it was."""
    vendor_folder_with_dokrano(work, "[Default Applications]\ntext/plain=other.desktop\n"
                                     "application/x-dokrano = other.desktop\n\n[Added Associations]\n")


def shared_prefix(work):
    """~/.local holds other programs: they keep every file, and the folders stay. The install
    puts Dokrano's association where Dokrano registers it for the user: its first start builds
    the MIME database and makes itself the default all the same, and the uninstall undoes it."""
    user = Sandbox(work)
    local = os.path.join(user.home, ".local")
    foreign = [os.path.join(local, "bin", "othertool"),
               os.path.join(local, "share", "otherapp", "notes.txt"),
               os.path.join(local, "lib", "python3", "site-packages", "pkg", "__init__.py")]
    for path in foreign:
        write(path)
    user.install(local)
    user.register(local)
    user.start(os.path.join(local, "bin", "dokrano"), "Dokrano")
    database = os.path.join(user.data, "mime", "application", "x-dokrano.xml")
    mime_apps = os.path.join(user.config, "mimeapps.list")
    expect_there([database, mime_apps])
    user.uninstall(local)
    expect_kept(foreign)
    expect_gone([os.path.join(local, "bin", "zentrik"), os.path.join(local, "bin", "uninstallzk"),
                 os.path.join(local, "share", "zentrik"), user.menu, database, mime_apps,
                 os.path.join(user.data, "applications", "dokrano.desktop")])
    if user.settings_left():
        fail("the version is still registered:\n" + user.read_settings())


def home_through_a_link(work):
    """The home folder reached through a link, installed into by another user (the install
    refuses its own user's home): the uninstall is refused and nothing is deleted."""
    real = os.path.join(work, "real")
    os.makedirs(real)
    link = os.path.join(work, "home")
    os.symlink(real, link)
    user = Sandbox(work, home=link)
    write(os.path.join(real, "letter.txt"))
    Sandbox(os.path.join(work, "installer")).install(link)
    user.register(link)
    user.uninstall(link, keys=("n", "y", "Return"))
    expect_kept([os.path.join(real, "letter.txt")])
    expect_there([os.path.join(real, "bin", "zentrik"), os.path.join(real, "bin", "uninstallzk"), user.menu])
    if not user.registered():
        fail("the registration is gone")


def reinstalled_elsewhere(work):
    """Installed into old, then new, old deleted by hand: the uninstaller run in new removes new."""
    user = Sandbox(work)
    old, new = os.path.join(work, "old", "zk"), os.path.join(work, "new", "zk")
    for prefix in (old, new):
        user.install(prefix)
        user.register(prefix)
    shutil.rmtree(os.path.join(work, "old"))
    user.uninstall(new)
    expect_gone([new, user.menu])
    if user.settings_left():
        fail("settings are left:\n" + user.read_settings())


def prefix_spelt_with_a_dot(work):
    """A prefix spelt with '.' below a folder the install makes: that one folder counts as made
    above the prefix, and the uninstall removes it but not the user's empty folder above it."""
    user = Sandbox(work)
    mine = os.path.join(work, "mine")
    os.makedirs(mine)
    prefix = os.path.join(mine, "vendor", "zk")
    user.install(os.path.join(mine, "vendor", ".", "zk"))
    user.register(prefix)
    user.uninstall(prefix)
    expect_gone([os.path.join(mine, "vendor")])
    expect_there([mine])


def prefixes_refused(work):
    """A prefix with ';', '[', ']' or '\\', which CMake's list of the installed files would cut
    in two or read as its own, one that is no UTF-8, and a prefix the uninstaller would never
    remove anything from (the home folder, a folder above it, either through a link, and "/"
    itself): the install stops before it installs anything, and says why."""
    user = Sandbox(work)
    os.symlink(user.home, os.path.join(work, "to-home"))
    cases = [(os.path.join(work, name), os.path.join(work, name, "zk"), "'" + mark + "'")
             for name, mark in (("a;b", ";"), ("p[x", "["), ("p]x", "]"), ("p\\x", "\\"))]
    # A byte no UTF-8 has: the programs name their folder in Unicode and never register it.
    cases.append((os.path.join(work, "p\udcffx"), os.path.join(work, "p\udcffx", "zk"), "no UTF-8"))
    cases += [(os.path.join(user.home, "bin"), prefix, "the home folder")
              for prefix in (user.home, os.path.join(work, "to-home"), work, user.home + "/")]
    for made, prefix, why in cases:
        code, messages = user.install(prefix, check=False)
        # CMake breaks its message into lines anywhere.
        said = " ".join(messages.split())
        if code == 0 or why not in said or "nothing was installed" not in said:
            fail("the install into " + prefix + " went on:\n" + messages)
        expect_gone([made])
    # "--prefix /" reaches the install as an empty prefix; staged, so that an install that went on
    # would write nothing outside the test's folder.
    stage = os.path.join(work, "stage")
    user.env["DESTDIR"] = stage
    code, messages = user.install("/", check=False)
    del user.env["DESTDIR"]
    if code == 0 or "/: the uninstaller removes nothing from /," not in " ".join(messages.split()):
        fail("the install into / went on or did not say why:\n" + messages)
    expect_gone([stage])


def relative_prefix(work):
    """A prefix that is no absolute path: the install stops before it installs anything, and
    says why."""
    try:
        run = subprocess.run(["cmake", "--install", BUILD, "--prefix", os.path.join("new", "zk")], cwd=work,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, timeout=60)
    except subprocess.TimeoutExpired:
        fail("the install into a relative prefix did not end")
    if run.returncode == 0 or "not an absolute path" not in " ".join(run.stderr.split()):
        fail("the install into a relative prefix went on:\n" + run.stderr)
    expect_gone([os.path.join(work, "new")])


def prefix_with_a_line_end(work):
    """A prefix with a line end and a tab in its name: the desktop entries keep them in the
    program's path, escaped, never as a key of their own; the installation is registered and
    uninstalled as any other."""
    user = Sandbox(work)
    prefix = os.path.join(work, "x\nExec=evil\tdk", "zk")
    user.install(prefix)
    for entry in (os.path.join(prefix, "share", "applications", "zentrik.desktop"),
                  os.path.join(prefix, "share", "applications", "dokrano.desktop")):
        run = subprocess.run(["desktop-file-validate", entry], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             text=True)
        if run.returncode != 0 or run.stdout:
            fail(entry + " is not a valid desktop entry:\n" + run.stdout)
    # The settings file writes the line end and the tab as escapes.
    user.start(os.path.join(prefix, "bin", "zentrik"), "Zentrik for AVR")
    if not user.registered():
        fail("the installation was not registered:\n" + user.read_settings())
    user.uninstall(prefix)
    expect_gone([os.path.dirname(prefix), user.menu])


def manifest_reader_not_built(work):
    """A build whose manifest reader was not built (only some targets were): the install stops
    before it installs anything, and names the program missing."""
    user = Sandbox(work)
    prefix = os.path.join(work, "zk")
    reader = os.path.join(BUILD, "uninstallzk", "zk-merge-manifest")
    os.rename(reader, reader + ".away")
    try:
        code, messages = user.install(prefix, check=False)
    finally:
        os.rename(reader + ".away", reader)
    if code == 0 or reader + " is not built" not in " ".join(messages.split()):
        fail("the install without the manifest reader went on:\n" + messages)
    expect_gone([prefix])


def prefix_through_a_link_with_dokrano(work):
    """A prefix reached through a link (as ~/.local is under a home that is a link), Dokrano run
    once: the desktop entry the install writes names Dokrano as Dokrano names itself, so the
    uninstall takes the user's association out too."""
    user = Sandbox(work)
    real = os.path.join(work, "real")
    os.makedirs(real)
    link = os.path.join(work, "link")
    os.symlink(real, link)
    prefix = os.path.join(link, "zk")
    user.install(prefix)
    user.register(prefix)
    user.start(os.path.join(prefix, "bin", "dokrano"), "Dokrano")
    association = [os.path.join(user.data, "applications", "dokrano.desktop"),
                   os.path.join(user.data, "mime", "packages", "x-dokrano.xml"),
                   os.path.join(user.config, "mimeapps.list")]
    expect_there(association)
    user.uninstall(prefix)
    expect_gone(association + [os.path.join(real, "zk")])


def undeletable_then_retry(work):
    """An undeletable help page: it is reported, the uninstaller, the marker and the
    registration stay, and the installed uninstaller run again finishes the work."""
    user = Sandbox(work)
    prefix = os.path.join(work, "zk")
    user.install(prefix)
    user.register(prefix)
    page = os.path.join(prefix, "share", "zentrik", "help", "en", "index.html")
    subprocess.run(["chattr", "+i", page], check=True)
    try:
        user.uninstall(prefix)
        expect_there([page, os.path.join(prefix, "bin", "uninstallzk"),
                      os.path.join(prefix, "share", "zentrik", ".zentrik-installation")])
        expect_gone([os.path.join(prefix, "bin", "zentrik")])
        if not user.registered():
            fail("the version is no longer registered")
    finally:
        subprocess.run(["chattr", "-i", page], check=True)
    user.uninstall(prefix)
    expect_gone([prefix])
    if user.settings_left():
        fail("settings are left:\n" + user.read_settings())


def changed_files_kept(work):
    """The shipped example compiled where it lies: the rewritten files are kept, so are the
    uninstaller, the marker and the registration; once the user deleted them, a retry
    removes the rest and keeps the images, which the install did not make."""
    user = Sandbox(work)
    prefix = os.path.join(work, "zk")
    user.install(prefix)
    user.register(prefix)
    example = os.path.join(prefix, "share", "zentrik", "examples", "blink")
    changed = [os.path.join(example, name) for name in ("blink.alp", "blink.ini")]
    image = os.path.join(example, "blink.hex")
    for path in changed + [image]:
        write(path)
    user.uninstall(prefix)
    expect_kept(changed + [image])
    expect_there([os.path.join(prefix, "bin", "uninstallzk"),
                  os.path.join(prefix, "share", "zentrik", ".zentrik-installation")])
    expect_gone([os.path.join(prefix, "bin", "zentrik")])
    if not user.registered():
        fail("the version is no longer registered")
    for path in changed:
        os.remove(path)
    user.uninstall(prefix)
    expect_kept([image])
    expect_gone([os.path.join(prefix, "bin"), os.path.join(prefix, "share", "zentrik", ".zentrik-installation")])
    if user.settings_left():
        fail("settings are left:\n" + user.read_settings())


def dokrano_registered(work):
    """Installed, registered, and Dokrano run once: it is the default for its documents."""
    user = Sandbox(work)
    prefix = os.path.join(work, "zk")
    user.install(prefix)
    user.register(prefix)
    user.start(os.path.join(prefix, "bin", "dokrano"), "Dokrano")
    return user, prefix, os.path.join(user.config, "mimeapps.list")


def crlf_mime_apps(work):
    """A mimeapps.list with CR LF line ends: Dokrano's default goes, the others' stay, and each
    line ends as it did."""
    user, prefix, mime_apps = dokrano_registered(work)
    with open(mime_apps, "wb") as out:
        out.write(b"[Default Applications]\r\ntext/plain=other.desktop\r\napplication/x-dokrano=dokrano.desktop\r\n")
    user.uninstall(prefix)
    with open(mime_apps, "rb") as text:
        left = text.read()
    if left != b"[Default Applications]\r\ntext/plain=other.desktop\r\n":
        fail("mimeapps.list holds " + repr(left))


def marker_lines(prefix, change):
    """Rewrites the marker's bytes with Change."""
    marker = os.path.join(prefix, "share", "zentrik", ".zentrik-installation")
    with open(marker, "rb") as text:
        content = text.read()
    with open(marker, "wb") as out:
        out.write(change(content))


def nul_in_a_manifest_line(work):
    """A manifest line with a NUL inside its path: the manifest is unreadable, nothing goes,
    least of all the file the path names up to the NUL. Installing again does not take the
    line into the new manifest."""
    user = Sandbox(work)
    prefix = os.path.join(work, "zk")
    othertool = os.path.join(prefix, "bin", "othertool")
    write(othertool)
    user.install(prefix)
    user.register(prefix)
    marker_lines(prefix, lambda content: content + b"file bin/othertool\0.zentrik-only\n")
    user.uninstall(prefix)
    expect_kept([othertool])
    expect_there([os.path.join(prefix, "bin", "zentrik"), user.menu])
    if not user.registered():
        fail("the registration is gone")
    user.install(prefix)
    user.uninstall(prefix)
    expect_kept([othertool])
    expect_gone([os.path.join(prefix, "bin", "zentrik"), user.menu])


def earlier_manifest_read_as_the_uninstaller_reads_it(work):
    """Installing again keeps the earlier manifest's lines the uninstaller reads, blanks and
    semicolons in paths included; over a manifest with a line leading out of the installation
    it says so and keeps nothing of it: Zentrik registers the installation, and the
    uninstaller removes what the last install made (the folders the first one made are no
    longer listed)."""
    user = Sandbox(work)
    prefix = os.path.join(work, "zk")
    marker = os.path.join(prefix, "share", "zentrik", ".zentrik-installation")
    user.install(prefix)
    readable = b"file bin/x extra words\nfile share/a;b\n"
    marker_lines(prefix, lambda content: content + readable)
    code, messages = user.install(prefix)
    with open(marker, "rb") as text:
        lines = text.read().split(b"\n")
    if any(line not in lines for line in readable.split(b"\n")) or "cannot be read" in messages:
        fail("the earlier manifest's lines are not kept:\n" + messages)
    for line in (b"file ../evil", b"folder /etc", b"link a//b"):
        marker_lines(prefix, lambda content: content + line + b"\n")
        code, messages = user.install(prefix)
        if "cannot be read by the uninstaller" not in " ".join(messages.split()):
            fail("no warning over a manifest with " + repr(line) + ":\n" + messages)
        with open(marker, "rb") as text:
            left = text.read()
        if line in left or readable in left:
            fail("the earlier manifest's entries are kept:\n" + repr(left))
    user.register(prefix)
    user.uninstall(prefix)
    expect_gone([os.path.join(prefix, "bin", "zentrik"), os.path.join(prefix, "bin", "uninstallzk"), marker,
                 user.menu])
    if user.settings_left():
        fail("settings are left:\n" + user.read_settings())


def crlf_marker(work):
    """A marker with CR LF line ends: Zentrik registers the installation, and the uninstaller
    reads it alike and removes it."""
    user = Sandbox(work)
    prefix = os.path.join(work, "zk")
    user.install(prefix)
    marker_lines(prefix, lambda content: content.replace(b"\n", b"\r\n"))
    user.register(prefix)
    user.uninstall(prefix)
    expect_gone([prefix, user.menu])
    if user.settings_left():
        fail("settings are left:\n" + user.read_settings())


def marker_not_a_file(work):
    """Where the marker was, a link to someone else's file, a FIFO or a folder: installing again
    neither writes through the link nor waits on the FIFO, and the new marker takes their place
    as a file, which the uninstaller reads; a folder stops the install before anything is
    installed. The earlier entries are not kept: the folders the first install made stay."""
    foreign = os.path.join(work, "foreign.txt")
    write(foreign)
    for kind, make in (("link", lambda marker: os.symlink(foreign, marker)), ("fifo", os.mkfifo),
                       ("folder", os.mkdir)):
        user = Sandbox(os.path.join(work, kind))
        prefix = os.path.join(work, kind, "zk")
        user.install(prefix)
        marker = os.path.join(prefix, "share", "zentrik", ".zentrik-installation")
        os.remove(marker)
        make(marker)
        if kind == "folder":
            os.remove(os.path.join(prefix, "bin", "zentrik"))
            code, messages = user.install(prefix, check=False)
            if code == 0 or marker + " is a folder" not in " ".join(messages.split()):
                fail("the install into a folder for a marker went on:\n" + messages)
            expect_gone([os.path.join(prefix, "bin", "zentrik")])
            continue
        user.install(prefix)
        expect_kept([foreign])
        if os.path.islink(marker) or not os.path.isfile(marker):
            fail("the " + kind + " is still in the marker's place")
        user.register(prefix)
        user.uninstall(prefix)
        expect_gone([os.path.join(prefix, "bin", "zentrik"), user.menu])


def bind_mount(work):
    """Another folder of the same disk bind-mounted onto a folder of the installation, in a
    mount namespace of the uninstaller's own: it is left alone, and the rest goes."""
    user = Sandbox(work)
    prefix = os.path.join(work, "zk")
    user.install(prefix)
    user.register(prefix)
    mount_point = os.path.join(prefix, "share", "zentrik", "help", "en")
    other = os.path.join(work, "other")
    # The names of the installed pages, which a walk across the mount would delete.
    foreign = [os.path.join(other, name) for name in os.listdir(mount_point)]
    for path in foreign:
        write(path)
    script = 'mount --bind "$1" "$2" && exec "$3"'
    user.uninstall(prefix, wrapper=("unshare", "-m", "--propagation", "private", "sh", "-c", script, "sh", other,
                                    mount_point))
    expect_kept(foreign)
    expect_gone([os.path.join(prefix, "bin", "zentrik")])
    expect_there([os.path.join(prefix, "bin", "uninstallzk")])


def folder_value_with_a_comma(work):
    """A folder value edited by hand with an unquoted comma, which the settings read as a list:
    it is named among the remains and stays registered, and the other folder goes."""
    user = Sandbox(work)
    prefix = os.path.join(work, "zk")
    user.install(prefix)
    user.register(prefix)
    key = "V40\\Start%20menu%20folder="
    text = user.read_settings()
    with open(user.settings, "w") as out:
        out.write(text.replace(key + user.menu, key + user.menu + ",old"))
    user.uninstall(prefix)
    expect_gone([prefix])
    if key not in user.read_settings() or user.registered():
        fail("the registration is not as expected:\n" + user.read_settings())


CASES = [vendor_folder_with_dokrano, others_defaults_stay, shared_prefix, home_through_a_link,
         reinstalled_elsewhere, prefix_spelt_with_a_dot, prefixes_refused, relative_prefix,
         prefix_with_a_line_end, manifest_reader_not_built, prefix_through_a_link_with_dokrano,
         undeletable_then_retry, changed_files_kept, nul_in_a_manifest_line,
         earlier_manifest_read_as_the_uninstaller_reads_it, crlf_marker, marker_not_a_file, crlf_mime_apps,
         bind_mount, folder_value_with_a_comma]


def main():
    global BUILD, D
    BUILD, work = sys.argv[1:3]
    work = os.path.join(work, str(os.getpid()))
    shutil.rmtree(work, ignore_errors=True)
    D = display.Display()
    for case in CASES:
        print("case", case.__name__, flush=True)
        folder = os.path.join(work, case.__name__)
        os.makedirs(folder)
        case(folder)
    shutil.rmtree(work, ignore_errors=True)
    print("PASS")


if __name__ == "__main__":
    main()
