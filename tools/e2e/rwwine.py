"""A driver of the Windows program under Wine, for the end-to-end tests.

It builds on the Windows demo stage (rwwindemo.WinStage: Authenticode-signed
installers, nginx reached as https://localhost, a program copy whose skin
trusts the code-signing CA) and on rwe2e's display, input and screenshots,
and adds what a test needs on top:

  - a Wine prefix of the stage's own (STAGE/wine/prefix), copied fresh from a
    template that is made once per Windows build folder
    (WINBUILD/e2e/wine-template) with scripts/wine-prefix.sh. The copy
    hard-links the prefix's program files, which nothing writes, and copies
    everything else; it takes well under a second, where making a prefix
    takes 14 to 30 s. The profile's shell folders (Downloads, Desktop, ...)
    are real folders inside the prefix: a new prefix links them to the
    user's own home, and a test must never write there;
  - the prefix's server and services started on the stage's display and
    ended with every process of the prefix, also when a case fails;
  - the prefix's registry read from its system.reg (the server writes it
    when it ends), the profile's Downloads folder and C:\\Program Files;
  - WineScreen, which finds the program's windows without the roles the
    Linux toolkit publishes.

Everything runs under Xvfb with openbox; nothing is left running.
"""

import fcntl
import os
import re
import shutil
import signal
import subprocess
import time

import rwe2e
import rwwindemo
from rwe2e import NETFX_KEY, UNINSTALL_KEY, Failure, log, wait_for

SETUP = rwwindemo.SETUP
# Wine names an X window's class after the program file of its process.
PROGRAM_CLASS = SETUP.lower()
# Files of a prefix that Wine and the programs only read: hard-linked into
# each copy. Everything else (the registry, ini files) is copied.
SHARED_SUFFIXES = (".dll", ".exe", ".drv", ".sys", ".ocx", ".cpl", ".tlb", ".acm", ".ax", ".ds",
                   ".nls", ".mui", ".msstyles", ".vxd", ".com", ".ttf", ".ttc", ".fon")
# The folder browser's size in layout pixels (ui/FolderBrowser.cpp).
FOLDER_BROWSER_SIZE = (480, 440)


def wine_version():
    r = subprocess.run(["wine", "--version"], capture_output=True, text=True, stdin=subprocess.DEVNULL)
    return r.stdout.strip() if r.returncode == 0 else None


def base_env(prefix):
    """The environment of every Wine command of a prefix."""
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG=os.environ.get("WINEDEBUG", "-all"),
               WINEDLLOVERRIDES="mscoree,mshtml=")
    env.pop("DISPLAY", None)
    return env


def prefix_processes(prefix):
    """Ids of the processes that run in a prefix (the server, its services
    and programs), found by the WINEPREFIX of their environment."""
    mark = b"\0WINEPREFIX=" + os.fsencode(prefix) + b"\0"
    pids = []
    for name in os.listdir("/proc"):
        if not name.isdigit() or int(name) == os.getpid():
            continue
        try:
            with open("/proc/%s/environ" % name, "rb") as f:
                environ = b"\0" + f.read()
        except OSError:
            continue
        if mark in environ and rwe2e.alive(int(name)):
            pids.append(int(name))
    return pids


def make_shell_folders_real(prefix):
    """Replaces the profile's links to folders outside the prefix (a new
    prefix links Downloads, Desktop, Documents... to the user's home) with
    empty folders of its own."""
    users = os.path.join(prefix, "drive_c", "users")
    for top, dirs, files in os.walk(users):
        for name in dirs + files:
            path = os.path.join(top, name)
            if os.path.islink(path) and os.path.isabs(os.readlink(path)):
                os.remove(path)
                os.makedirs(path)


class PrefixTemplate:
    """The prefix every stage copies, made once with scripts/wine-prefix.sh
    (which also trusts its throwaway code-signing CA and sends windows to
    the X display). A mark file holds the Wine version it was made with; a
    prefix of another version is made anew. A lock keeps two cases from
    making it at the same time."""

    def __init__(self, folder, srcdir):
        self.folder = os.path.abspath(folder)
        self.script = os.path.join(srcdir, "scripts", "wine-prefix.sh")
        self.prefix = os.path.join(self.folder, "wine", "prefix")
        self.mark = os.path.join(self.folder, "ready")

    def ensure(self):
        os.makedirs(self.folder, exist_ok=True)
        with open(os.path.join(self.folder, "..", "wine-template.lock"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            version = wine_version()
            try:
                with open(self.mark) as f:
                    if f.read().strip() == version:
                        return
            except OSError:
                pass
            log("making the Wine prefix template " + self.prefix)
            started = time.monotonic()
            self._stop()
            shutil.rmtree(os.path.join(self.folder, "wine"), ignore_errors=True)
            for cmd in ("start", "stop"):
                r = subprocess.run([self.script, cmd, self.folder], env=base_env(self.prefix),
                                   stdin=subprocess.DEVNULL, capture_output=True, text=True)
                if r.returncode != 0:
                    self._stop()
                    raise Failure("wine-prefix.sh %s failed: %s" % (cmd, r.stderr.strip()))
            self._stop()
            make_shell_folders_real(self.prefix)
            with open(self.mark, "w") as f:
                f.write(version + "\n")
            log("template made in %.1fs" % (time.monotonic() - started))

    def _stop(self):
        if os.path.isdir(self.prefix):
            stop_prefix(self.prefix)

    def copy_to(self, wine_dir):
        """A fresh prefix (and the template's test CA) in wine_dir."""
        shutil.copytree(os.path.join(self.folder, "wine", "test-ca"), os.path.join(wine_dir, "test-ca"))

        def copy(src, dst):
            if src.lower().endswith(SHARED_SUFFIXES):
                os.link(src, dst)
            else:
                shutil.copy2(src, dst)

        shutil.copytree(self.prefix, os.path.join(wine_dir, "prefix"), symlinks=True, copy_function=copy)


def stop_prefix(prefix, timeout=10):
    """Ends the prefix's server (which writes out its registry) and then
    every process still running in the prefix."""
    subprocess.run(["wineserver", "-k"], env=base_env(prefix), stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_for("the processes of the prefix to end", lambda: not prefix_processes(prefix), timeout, 0.1)
    except Failure:
        for pid in prefix_processes(prefix):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        wait_for("the processes of the prefix to be killed", lambda: not prefix_processes(prefix), 5, 0.1)


# ---- The registry of a prefix (Wine's text form) --------------------------

def _wine_unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            n = text[i + 1]
            if n == "x":
                m = re.match(r"[0-9a-fA-F]{1,4}", text[i + 2:])
                if m:
                    out.append(chr(int(m.group(0), 16)))
                    i += 2 + len(m.group(0))
                    continue
            out.append({"n": "\n", "r": "\r", "t": "\t", "0": "\0"}.get(n, n))
            i += 2
            continue
        out.append(c)
        i += 1
    return "".join(out)


def read_wine_hive(path):
    """{folded key path: {folded value name: (type, value)}} of a registry
    file of Wine (system.reg, user.reg); strings ("sz", and "expand" for
    str(2)) and dwords are decoded, other types keep their text."""
    keys = {}
    current = None
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = f.read().split("\n")
    except OSError:
        return keys
    for line in lines:
        m = re.match(r"^\[(.*)\](?: \d+)?$", line)
        if m:
            current = keys.setdefault(_wine_unescape(m.group(1)).lower(), {})
            continue
        m = re.match(r'^(@|"((?:[^"\\]|\\.)*)")=(.*)$', line)
        if not m or current is None:
            continue
        name = "" if m.group(1) == "@" else _wine_unescape(m.group(2))
        data = m.group(3)
        s = re.match(r'^(?:str\((\d+)\):)?"((?:[^"\\]|\\.)*)"$', data)
        if s:
            current[name.lower()] = ("expand" if s.group(1) == "2" else "sz", _wine_unescape(s.group(2)))
        elif data.startswith("dword:"):
            current[name.lower()] = ("dword", int(data[6:], 16))
        else:
            current[name.lower()] = ("other", data)
    return keys


def hklm_value(keys, key, name):
    """A value of HKLM (keys read from system.reg; key below HKLM) from the
    64-bit view, or else from the 32-bit one (Wow6432Node), where a 32-bit
    installer writes."""
    wow = key.replace("SOFTWARE\\", "SOFTWARE\\WOW6432Node\\", 1)
    for k in (key, wow):
        value = keys.get(k.lower(), {}).get(name.lower())
        if value:
            return value
    return None


# ---- The stage -------------------------------------------------------------

class WineStage(rwwindemo.WinStage):
    """A stage of rwwindemo with a fresh prefix of its own per run.
    stage.machine is the prefix, so that machine/drive_c is its drive C:
    as on Linux."""

    def __init__(self, root, winbuild, linuxbin, srcdir, lang="en", shots=None):
        super().__init__(root, winbuild, linuxbin, srcdir)
        if lang not in rwe2e.LOCALES:
            raise ValueError("no locale for the language %r" % lang)
        self.lang = lang
        if shots:
            self.shots = os.path.abspath(shots)
        self.machine = self.prefix
        self.template = PrefixTemplate(os.path.join(self.winbuild, "e2e", "wine-template"), srcdir)
        self.display = None
        self.wine_running = False

    def missing_pieces(self, need_program=True):
        missing = [n for n in ("rw-demo-setup.exe", "rw-framework-peer.exe") if not os.path.exists(self.tool(n))]
        if need_program:
            missing += self.missing_program()
            missing += [n for n in ("rw-screenshot", "rw-xwindows") if not os.path.exists(self.tool(n))]
        for cmd in ("nginx", "openssl", "curl", "wine", "wineserver", "osslsigncode", "Xvfb", "xdotool", "xprop",
                    "openbox"):
            if not shutil.which(cmd) and not os.path.exists("/usr/sbin/" + cmd):
                missing.append(cmd)
        return missing

    def fresh(self):
        """Ends what an earlier run of this stage left, removes the stage and
        makes it anew with a copy of the template prefix."""
        self.stop_host()
        if os.path.isdir(self.prefix):
            stop_prefix(self.prefix)
        if os.path.isdir(self.root):
            shutil.rmtree(self.root)
        for sub in ("www", "signing", "app", "shots", "tmp"):
            os.makedirs(getattr(self, sub), exist_ok=True)
        for name in os.listdir(self.shots):
            if re.match(r"^\d\d-.*\.png$", name):
                os.remove(os.path.join(self.shots, name))
        self.template.ensure()
        started = time.monotonic()
        self.template.copy_to(os.path.join(self.root, "wine"))
        log("prefix copied in %.2fs" % (time.monotonic() - started))
        self.downloads = self.user_downloads()
        if not self.downloads or os.path.islink(self.downloads):
            raise Failure("the prefix has no Downloads folder of its own")

    def wine_env(self, display=None):
        # TMPDIR stays the caller's: Wine finds a prefix's server through a
        # folder below it.
        return super().wine_env(display or self.display)

    def start_wine(self, display):
        """Starts the prefix's server and services, on display."""
        self.display = display
        r = subprocess.run([self.script, "start", self.root], env=self.wine_env(display),
                           stdin=subprocess.DEVNULL, capture_output=True, text=True)
        self.wine_running = True
        if r.returncode != 0:
            raise Failure("wine-prefix.sh start failed: " + r.stderr.strip())

    def stop_wine(self):
        """Ends every process of the prefix; the registry is on disk after."""
        if os.path.isdir(self.prefix):
            stop_prefix(self.prefix)
        self.wine_running = False

    def set_framework_release(self, release):
        """Records an installed framework release in both views of HKLM, in
        one import."""
        lines = ["REGEDIT4", ""]
        for key in (NETFX_KEY, NETFX_KEY.replace("SOFTWARE\\", "SOFTWARE\\WOW6432Node\\", 1)):
            lines += ["[HKEY_LOCAL_MACHINE\\%s]" % key, '"Install"=dword:00000001',
                      '"Release"=dword:%08x' % release, ""]
        path = os.path.join(self.root, "netfx.reg")
        with open(path, "w") as f:
            f.write("\r\n".join(lines))
        self.wine("reg", "import", path)

    def registry(self):
        """HKLM of the prefix as its system.reg holds it; the prefix must
        be stopped (its server keeps changes in memory until it ends)."""
        if self.wine_running:
            raise Failure("the registry is read while the prefix runs")
        keys = read_wine_hive(os.path.join(self.prefix, "system.reg"))
        # system.reg holds HKLM without its root: "Software\\...".
        return keys

    def hklm_value(self, key, name):
        return hklm_value(self.registry(), key, name)

    def uninstall_location(self):
        value = self.hklm_value(UNINSTALL_KEY, "InstallLocation")
        return value[1] if value and value[0] == "sz" else None

# ---- The windows -----------------------------------------------------------

def layout_size(skin, layout):
    """The size="w,h" of a layout's window."""
    try:
        import xml.etree.ElementTree as ET
        size = ET.parse(os.path.join(skin, layout)).getroot().get("size", "")
        w, h = (int(v) for v in size.split(","))
        return w, h
    except (OSError, ValueError, SyntaxError):
        return None


class WineScreen(rwe2e.Screen):
    """The program's windows under Wine, found without the roles the Linux
    toolkit publishes. Wine gives every window of the program the class
    "reelwright-setup.exe", the process id in _NET_WM_PID, and an owned
    window WM_TRANSIENT_FOR its owner. So:
      - an unowned window is the options window when it is the first one its
        process showed (the lowest id when several show at once, X ids grow
        within a connection), else the download window;
      - an owned one is told by its size (the layouts' sizes) and, for the
        two dialogs of one size, by its owner: the quit dialog belongs to the
        options window, the close dialog to the download window.
    A window keeps the role it was first given while its process runs."""

    program_class = PROGRAM_CLASS

    def __init__(self, stage, display, scale=1):
        super().__init__(stage, display, scale)
        self.roles = {}
        self.first_main = {}
        skin = os.path.join(stage.app, "skin_anima")
        self.sizes = {rwe2e.INSTALL_CHECK_DIALOG: layout_size(skin, "InstallCheckUI.xml"),
                      rwe2e.QUIT_DIALOG: layout_size(skin, "QuitUI.xml"),
                      rwe2e.CLOSE_DIALOG: layout_size(skin, "CloseUI.xml"),
                      rwe2e.FOLDER_BROWSER: FOLDER_BROWSER_SIZE}

    def info(self, wid):
        """(pid, owner or None) of a window, None when it is gone."""
        r = subprocess.run(["xprop", "-id", str(wid), "-notype", "_NET_WM_PID", "WM_TRANSIENT_FOR"],
                           env=self.env, capture_output=True, text=True)
        if r.returncode != 0:
            return None
        pid = re.search(r"_NET_WM_PID = (\d+)", r.stdout)
        owner = re.search(r"WM_TRANSIENT_FOR: window id # (0x[0-9a-f]+)", r.stdout)
        return (int(pid.group(1)) if pid else 0), (int(owner.group(1), 16) if owner else None)

    def shown(self):
        out = self.xdotool("search", "--onlyvisible", "--classname", "^%s$" % re.escape(self.program_class)) or ""
        return sorted(int(w) for w in out.split())

    def _fits(self, wid, size):
        try:
            w, h = self.geometry(wid)[2:]
        except Failure:
            return False
        return size is not None and abs(w - size[0] * self.scale) <= 4 * self.scale and \
            abs(h - size[1] * self.scale) <= 4 * self.scale

    def classify(self):
        """Gives every shown window of the program its role; returns the
        shown windows as {id: role} (role None when none fits)."""
        shown = self.shown()
        infos = {wid: self.info(wid) for wid in shown}
        # The X server hands the ids of a program that ended to the next
        # one: a role belongs to a window id within one process.
        keys = {wid: (wid, info[0]) for wid, info in infos.items() if info}
        # The unowned windows first: a dialog's role may depend on its owner's.
        for wid in shown:
            info = infos.get(wid)
            if info and info[1] is None and keys[wid] not in self.roles:
                first = self.first_main.setdefault(info[0], wid)
                self.roles[keys[wid]] = rwe2e.OPTIONS_WINDOW if first == wid else rwe2e.DOWNLOAD_WINDOW
        for wid in shown:
            info = infos.get(wid)
            if not info or info[1] is None or keys[wid] in self.roles:
                continue
            owner_role = self.roles.get((info[1], info[0]))
            for role in (rwe2e.INSTALL_CHECK_DIALOG, rwe2e.FOLDER_BROWSER, rwe2e.QUIT_DIALOG, rwe2e.CLOSE_DIALOG):
                if not self._fits(wid, self.sizes[role]):
                    continue
                if role == rwe2e.QUIT_DIALOG and owner_role != rwe2e.OPTIONS_WINDOW:
                    continue
                if role == rwe2e.CLOSE_DIALOG and owner_role != rwe2e.DOWNLOAD_WINDOW:
                    continue
                self.roles[keys[wid]] = role
                break
        return {wid: self.roles.get(key) for wid, key in keys.items()}

    def windows(self, role):
        return [wid for wid, r in self.classify().items() if r == role]

    def stacking(self):
        roles = self.classify()
        return [(wid, roles.get(wid) or "-") for wid, _ in super().stacking()]

    def title(self, wid):
        """The window's title as Wine publishes it (_NET_WM_NAME, UTF-8)."""
        r = subprocess.run(["xprop", "-id", str(wid), "-notype", "_NET_WM_NAME"], env=self.env,
                           capture_output=True)
        m = re.search(rb'= "(.*)"', r.stdout)
        return m.group(1).decode("utf-8", "replace").replace('\\"', '"') if m else None


# ---- A run of a case -------------------------------------------------------

class WineRun:
    """One case under Wine: the stage, its display (Xvfb and openbox), its
    prefix and what was started. As a context manager it ends all of it."""

    def __init__(self, stage, scale=1):
        self.stage = stage
        self.scale = scale
        self.xvfb = None
        self.wm = None
        self.screen = None
        self.procs = []
        self.cleanups = []
        self.product = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        for proc in self.procs:
            rwe2e.stop_process(proc)
        for cleanup in reversed(self.cleanups):
            cleanup()
        self.stage.stop_wine()
        if self.wm:
            self.wm.stop()
        if self.xvfb:
            self.xvfb.stop()
        self.stage.stop_host()

    def setup(self, framework_installed=True, limit_rate=None, faults=False, window_manager=True, program=True):
        """The stage, its signed installers and host, a display with openbox
        and the prefix's server on it, the program's copy (unless program
        is false)."""
        s = self.stage
        s.fresh()
        self.product = s.make_packages(SMALL_PRODUCT)
        s.start_host(limit_rate=limit_rate, faults=faults)
        s.write_manifest()
        if program:
            s.prepare_app(manifest_url=s.fault_url().replace("https://127.0.0.1:", "https://localhost:")
                          if faults else None)
        self.xvfb = rwe2e.Xvfb()
        if window_manager:
            self.wm = rwe2e.WindowManager(self.xvfb.display)
        self.screen = WineScreen(s, self.xvfb.display, self.scale)
        s.start_wine(self.xvfb.display)
        subprocess.run([s.script, "trust", s.root, s.host_env["RW_CONTENTHOST_CA"]], env=s.wine_env(),
                       stdin=subprocess.DEVNULL, capture_output=True, check=True)
        if framework_installed:
            s.set_framework_release(528040)

    def start(self, log_name="program.log"):
        proc = self.stage.start_program(self.xvfb.display, log_name)
        self.procs.append(proc)
        return proc

    def step(self, name):
        log("screenshot " + self.screen.shot(name))


# Small enough to stay fast, large enough to be cut in its middle when the
# host is slowed to 1 MiB/s.
SMALL_PRODUCT = 6 * 1024 * 1024
