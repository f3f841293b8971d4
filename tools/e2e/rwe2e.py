"""A demo machine for the installer, and a driver of its real windows.

Used by scripts/demo.sh and by the end-to-end tests. Everything it writes is
inside one folder of its own (the "stage"):

    www/          document root of the content host: the manifest and the
                  signed installers
    host/         the content host's state (CA, certificates, nginx files)
    signing/      the throwaway code-signing CA
    machine/      the machine folder (RW_MACHINE_DIR): drives and registry
    home/         the profile (HOME), so Downloads is home/Downloads
    tmp/          the temporary folder (TMPDIR)
    app/          a copy of the program and its skin folder, whose Config.ini
                  points at the content host and trusts the two CAs
    shots/        screenshots, one per step

The program draws its own windows, so it is driven with real X input
(xdotool) at points of its layouts; screen pixels (rw-screenshot) tell which
page a window shows.
"""

import os
import re
import xml.etree.ElementTree as ET
import shutil
import signal
import socket
import subprocess
import sys
import time

MANIFEST_PATH = "app_config/rw/rw-update-checking.ini"
PRODUCT_NAME = "CorvantaReelwrightSetup.exe"
PRODUCT_NAME_X86 = "CorvantaReelwrightSetup_x86.exe"
FRAMEWORK_NAME = "ndp462-web.exe"
PRODUCT_EXE = "Corvanta Reelwright.exe"
INSTALL_DIR = "drive_c/Program Files/Corvanta Reelwright"
UNINSTALL_KEY = ("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                 "{CV-39B9213B-B182-41FB-B149-CD1016372F9C}_is1")
NETFX_KEY = "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full"
PRODUCT_LINE = "Corvanta Reelwright (demo product) is running."

# The program's windows by their role (WM_WINDOW_ROLE, the class name of the
# window object), which stays the same in every language while titles are
# translated.
OPTIONS_WINDOW = "reelwright-options"
DOWNLOAD_WINDOW = "reelwright-download"
INSTALL_CHECK_DIALOG = "reelwright-install-check-dialog"
QUIT_DIALOG = "reelwright-quit-dialog"
CLOSE_DIALOG = "reelwright-close-dialog"
FOLDER_BROWSER = "reelwright-folder-browser"
# The instance name of the program's WM_CLASS.
PROGRAM_INSTANCE = "reelwright-setup"

# The program takes its language from the locale variables; a stage runs it
# in one of these (English unless told otherwise).
LOCALES = {"en": "en_US.UTF-8", "de": "de_DE.UTF-8", "fr": "fr_FR.UTF-8", "es": "es_ES.UTF-8",
           "it": "it_IT.UTF-8", "ja": "ja_JP.UTF-8", "zh_CN": "zh_CN.UTF-8"}

# Click points in client coordinates, from the skin's layouts (650 x 520
# windows). "InstallNow" is laid out in a flow: 36-pixel insets, a 220-pixel
# header, 32 pixels of space, then a 200 x 44 button centred; the others
# float at fixed positions.
POINTS = {
    "InstallNow": (325, 274),
    "Languagecombo": (256, 444),     # 240 x 32 after the 100-pixel label, at y 428
    "CustomInstall": (514, 444),     # 200 x 32 at the right end of that row
    "filepathbtn": (593, 524),       # 42 x 32 at the right end of the custom area
    "closebtn": (626, 20),           # (610,4)-(642,36) in the 220-pixel header
    "StartNow": (325, 402),          # (225,380)-(425,424) of DownloadUI.xml
    # The failure pages' buttons sit in centred rows (y 370) and grow with
    # their text: the second button of a row always holds this point.
    "Restartdownload": (437, 402),
    "RestartInstall": (437, 402),
    "Quitbtn": (562, 475),           # (510,458)-(614,492) of InstallCheckUI.xml
}
# A point on the filled part of the 200 x 44 primary buttons, left of their
# text: the same picture on every page, so its colour tells whether a button
# is shown.
BUTTON_PROBE = {
    "InstallNow": (235, 274),
    "StartNow": (235, 402),
    # Below the text of the row's second button, on its fill.
    "Restartdownload": (437, 419),
    "RestartInstall": (437, 419),
}


LAYOUT_OF = {"InstallNow": "MainUI.xml", "StartNow": "DownloadUI.xml",
             "Restartdownload": "DownloadUI.xml", "RestartInstall": "DownloadUI.xml",
             "Quitbtn": "InstallCheckUI.xml"}
# The folder browser's layout lives in the program (ui/FolderBrowser.cpp):
# a 480 x 440 dialog whose bottom row (68 high, insets 18/16) ends in
# "Cancel" and "OK", 100 wide each and 10 apart.
FOLDER_BROWSER_CANCEL = (302, 406)



def stored_bytes(downloads, name):
    """Bytes of a download's ranges its progress record says are stored
    (the working file itself is preallocated to the full size)."""
    total = 0
    try:
        with open(os.path.join(downloads, name + ".rwrec")) as f:
            for line in f:
                parts = line.split()
                if len(parts) == 4 and parts[0] == "range":
                    total += int(parts[3])
    except (OSError, ValueError):
        pass
    return total

def layout_rect(skin, layout, name):
    """Client rectangle of a control that floats at a fixed place (it and
    every container above it, but the window's root, have float="true"
    and a pos); None for a control laid out in a flow."""
    try:
        root = ET.parse(os.path.join(skin, layout)).getroot()
    except (OSError, ET.ParseError):
        return None
    parents = {child: parent for parent in root.iter() for child in parent}
    node = next((e for e in root.iter() if e.get("name") == name), None)
    if node is None:
        return None
    chain = []
    while node is not None and node is not root and parents.get(node) is not root:
        chain.append(node)
        node = parents.get(node)
    left = top = 0
    rect = None
    for element in reversed(chain):
        if element.get("float") != "true" or not element.get("pos"):
            return None
        l, t, r, b = (int(v) for v in element.get("pos").split(","))
        rect = (left + l, top + t, left + r, top + b)
        left, top = rect[0], rect[1]
    return rect


class Failure(Exception):
    """A step of the flow did not happen; the message says which."""


def log(msg):
    print("[rw] " + msg, flush=True)


def wait_for(what, fn, timeout, interval=0.1):
    """Polls fn until it returns a true value or timeout seconds pass."""
    deadline = time.monotonic() + timeout
    while True:
        value = fn()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise Failure("timed out after %gs waiting for %s" % (timeout, what))
        time.sleep(interval)


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


# ---- Registry hives (the platform's text form) ----------------------------

def _unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            n = text[i + 1]
            if n == "x" and i + 3 < len(text):
                out.append(chr(int(text[i + 2:i + 4], 16)))
                i += 4
                continue
            out.append(n)
            i += 2
            continue
        out.append(c)
        i += 1
    return "".join(out)


def read_hive(path):
    """{folded key path: {folded value name: (type, value)}} of a hive file."""
    keys = {}
    current = None
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
    except OSError:
        return keys
    for line in lines[1:]:
        if line.startswith("[") and line.endswith("]"):
            current = keys.setdefault(line[1:-1].lower(), {})
            continue
        m = re.match(r'^(@|"((?:[^"\\]|\\.)*)")=(\w+(?:\(\d+\))?):(.*)$', line)
        if not m or current is None:
            continue
        name = "" if m.group(1) == "@" else _unescape(m.group(2))
        kind, data = m.group(3), m.group(4)
        if kind == "sz" and data.startswith('"') and data.endswith('"'):
            current[name.lower()] = ("sz", _unescape(data[1:-1]))
        elif kind == "dword":
            current[name.lower()] = ("dword", int(data, 16))
        else:
            current[name.lower()] = (kind, data)
    return keys


def hive_value(machine_dir, key, name, hive="HKEY_LOCAL_MACHINE"):
    keys = read_hive(os.path.join(machine_dir, "registry", hive + ".reg"))
    return keys.get(key.lower(), {}).get(name.lower())


def write_netfx_release(machine_dir, release):
    """Records an installed framework release in both registry views."""
    path = os.path.join(machine_dir, "registry", "HKEY_LOCAL_MACHINE.reg")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    lines = ["RW-HIVE 1"]
    for prefix in ("SOFTWARE\\", "SOFTWARE\\WOW6432Node\\"):
        key = prefix + NETFX_KEY[len("SOFTWARE\\"):]
        parts = key.split("\\")
        for i in range(1, len(parts)):
            lines.append("[" + "\\".join(parts[:i]) + "]")
        lines.append("[" + key + "]")
        lines.append('"Install"=dword:00000001')
        lines.append('"Release"=dword:%08x' % release)
    seen, unique = set(), []
    for line in lines:
        if line.startswith("[") and line.lower() in seen:
            continue
        seen.add(line.lower())
        unique.append(line)
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(unique) + "\n")


# ---- The stage -------------------------------------------------------------

class Stage:
    def __init__(self, root, bindir, srcdir, lang="en", shots=None):
        if lang not in LOCALES:
            raise ValueError("no locale for the language %r" % lang)
        self.root = os.path.abspath(root)
        self.bindir = os.path.abspath(bindir)
        self.srcdir = os.path.abspath(srcdir)
        self.lang = lang
        for sub in ("www", "host", "signing", "machine", "home", "tmp", "app", "shots"):
            setattr(self, sub, os.path.join(self.root, sub))
        if shots:
            self.shots = os.path.abspath(shots)
        self.downloads = os.path.join(self.home, "Downloads")
        self.host_env = {}
        self.url = None
        self.shot_count = 0

    # -- packages --
    def tool(self, name):
        return os.path.join(self.bindir, name)

    def missing_pieces(self, need_program=True):
        """Names of the pieces that are not there (empty when all are)."""
        missing = []
        names = ["rw-signtool", "rw-demo-setup", "rw-framework-peer", "make-test-ca.sh"]
        if need_program:
            names += ["reelwright-setup", "rw-screenshot", "rw-xwindows"]
        for name in names:
            if not os.path.exists(self.tool(name)):
                missing.append(name)
        if need_program and not os.path.isdir(self.tool("skin_anima")):
            missing.append("skin_anima")
        for cmd in ["nginx", "openssl", "curl"] + (["Xvfb", "xdotool", "xprop"] if need_program else []):
            if not shutil.which(cmd) and not os.path.exists("/usr/sbin/" + cmd):
                missing.append(cmd)
        return missing

    def fresh(self):
        """Removes what an earlier run left and makes the folders anew."""
        self.stop_host()
        # A small file system a killed run left on Downloads goes first.
        if os.path.ismount(self.downloads):
            subprocess.run(["umount", "-l", self.downloads], capture_output=True)
        if os.path.isdir(self.root):
            shutil.rmtree(self.root)
        for sub in ("www", "signing", "machine", "home", "tmp", "app", "shots"):
            os.makedirs(getattr(self, sub), exist_ok=True)
        # A folder of screenshots outside the stage loses only the pictures
        # of an earlier run.
        for name in os.listdir(self.shots):
            if re.match(r"^\d\d-.*\.png$", name):
                os.remove(os.path.join(self.shots, name))
        os.makedirs(self.downloads)

    def sign(self, path):
        subprocess.run([self.tool("rw-signtool"), "sign", "--key", os.path.join(self.signing, "signer.key"),
                        "--cert", os.path.join(self.signing, "signer.pem"), path], check=True)

    def make_signing_ca(self):
        subprocess.run(["sh", self.tool("make-test-ca.sh"), self.signing], check=True)

    def installer_program(self, name):
        return self.tool(name)

    def make_packages(self, product_size=0):
        """Signed installers in www/downloads; the product installer is
        padded with zeros to product_size bytes first (a sparse file, cheap
        to make), then signed, so the padding is covered by the signature."""
        self.make_signing_ca()
        downloads = os.path.join(self.www, "downloads")
        os.makedirs(downloads, exist_ok=True)
        product = os.path.join(downloads, PRODUCT_NAME)
        shutil.copyfile(self.installer_program("rw-demo-setup"), product)
        if product_size > os.path.getsize(product):
            os.truncate(product, product_size)
        self.sign(product)
        os.link(product, os.path.join(downloads, PRODUCT_NAME_X86))
        framework = os.path.join(downloads, FRAMEWORK_NAME)
        shutil.copyfile(self.installer_program("rw-framework-peer"), framework)
        self.sign(framework)
        return product

    def write_manifest(self):
        base = self.url + "/downloads/"
        text = ("[free]\r\n"
                "DownLoadUrl=%s/manual-download.html\r\n"
                "FrameworkUrl=%s%s\r\n"
                "CheckUpdateDownLoadUrl=%s%s\r\n"
                "[free-x86]\r\n"
                "DownLoadUrl=%s/manual-download.html\r\n"
                "FrameworkUrl=%s%s\r\n"
                "CheckUpdateDownLoadUrl=%s%s\r\n") % (
            self.url, base, FRAMEWORK_NAME, base, PRODUCT_NAME,
            self.url, base, FRAMEWORK_NAME, base, PRODUCT_NAME_X86)
        path = os.path.join(self.www, MANIFEST_PATH)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
        with open(os.path.join(self.www, "manual-download.html"), "w") as f:
            f.write("<!doctype html><title>Corvanta Reelwright</title>"
                    "<p>Download the full installer of Corvanta Reelwright.</p>\n")

    # -- content host --
    def contenthost(self, *args):
        script = os.path.join(self.srcdir, "tools", "contenthost", "contenthost.sh")
        return subprocess.run([script] + list(args), check=True, capture_output=True, text=True).stdout

    def start_host(self, limit_rate=None, faults=False):
        """nginx on a free loopback port; limit_rate (e.g. "1m") slows every
        connection so that a download can be cut in its middle; faults also
        starts the scriptable fault server on the same files (see
        script_fault)."""
        out = self.contenthost("start", self.www, self.host, *(["--faults"] if faults else []))
        self.host_env = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        self.url = self.host_env["RW_CONTENTHOST_URL"]
        if limit_rate:
            conf = os.path.join(self.host, "nginx.conf")
            with open(conf) as f:
                text = f.read()
            with open(conf, "w") as f:
                f.write(text.replace("sendfile on;", "sendfile on;\n  limit_rate %s;" % limit_rate, 1))
            self.kill_host()
            self.restart_host()
        log("content host: " + self.url)

    def fault_url(self, path=MANIFEST_PATH):
        return self.host_env["RW_FAULTSERVER_URL"] + "/" + path

    def _fault_request(self, path, body=None):
        import json
        import ssl
        import urllib.request
        context = ssl.create_default_context(cafile=self.host_env["RW_CONTENTHOST_CA"])
        request = urllib.request.Request(self.host_env["RW_FAULTSERVER_URL"] + path, data=body,
                                         method="POST" if body is not None else "GET")
        with urllib.request.urlopen(request, context=context, timeout=10) as answer:
            return json.loads(answer.read() or b"null") if body is None else None

    def script_fault(self, path, get=None, head=None):
        """Scripts the fault server's answers for one path (steps as in
        tools/faultserver/faultserver.py)."""
        import json
        script = {"path": "/" + path.lstrip("/")}
        if get is not None:
            script["get"] = get
        if head is not None:
            script["head"] = head
        self._fault_request("/_ctl/script", json.dumps(script).encode())

    def fault_requests(self, path, method="GET"):
        """How many requests of a method the fault server saw for a scripted path."""
        log_ = self._fault_request("/_ctl/log?path=/" + path.lstrip("/"))
        return sum(1 for entry in log_ or [] if entry.get("method") == method)

    def host_pid(self):
        try:
            with open(os.path.join(self.host, "nginx.pid")) as f:
                return int(f.read().strip())
        except (OSError, ValueError):
            return None

    def kill_host(self):
        """Stops nginx at once (a fast shutdown drops open transfers)."""
        pid = self.host_pid()
        if pid and alive(pid):
            os.kill(pid, signal.SIGTERM)
            wait_for("nginx to end", lambda: not alive(pid), 10)

    def https_answers(self):
        return subprocess.run(["curl", "-s", "-o", "/dev/null", "--max-time", "2", "--cacert",
                               self.host_env["RW_CONTENTHOST_CA"], self.url + "/" + MANIFEST_PATH]).returncode == 0

    def restart_host(self):
        """Starts nginx again on the same ports with the same files."""
        nginx = shutil.which("nginx") or "/usr/sbin/nginx"
        subprocess.run([nginx, "-p", self.host, "-c", os.path.join(self.host, "nginx.conf"),
                        "-e", os.path.join(self.host, "error.log")], check=True)
        wait_for("the content host to answer", self.https_answers, 20)

    def stop_host(self):
        if os.path.isdir(self.host):
            script = os.path.join(self.srcdir, "tools", "contenthost", "contenthost.sh")
            subprocess.run([script, "stop", self.host], capture_output=True)

    # -- the program --
    def prepare_app(self, manifest_url=None):
        """Copies the program and its skin, and points Config.ini at the host
        (or at manifest_url for the manifest)."""
        shutil.copy2(self.tool("reelwright-setup"), self.app)
        shutil.copytree(self.tool("skin_anima"), os.path.join(self.app, "skin_anima"))
        self.write_app_config(manifest_url, (self.host_env["RW_CONTENTHOST_CA"],
                                             os.path.join(self.signing, "ca.pem")))
        return os.path.join(self.app, "reelwright-setup")

    def env(self, display=None):
        env = dict(os.environ)
        if "XAUTHORITY" not in env and os.path.exists(os.path.expanduser("~/.Xauthority")):
            env["XAUTHORITY"] = os.path.expanduser("~/.Xauthority")
        env.update({"RW_MACHINE_DIR": self.machine, "HOME": self.home, "TMPDIR": self.tmp,
                    "LANGUAGE": "", "LC_ALL": "", "LC_MESSAGES": "", "LANG": LOCALES[self.lang]})
        env.pop("SDL_VIDEODRIVER", None)
        # The display's resources (Xft.dpi) decide the scale, as on a desktop.
        env.pop("RW_SCALE", None)
        if display:
            env["DISPLAY"] = display
        return env

    def write_app_config(self, manifest_url, trusted_pems):
        """Points the copy in place's Config.ini at the host (or at
        manifest_url for the manifest) and makes its skin's trust file of the
        certificates given."""
        skin = os.path.join(self.app, "skin_anima")
        with open(os.path.join(skin, "demo-trust.pem"), "w") as out:
            for pem in trusted_pems:
                with open(pem) as f:
                    out.write(f.read())
        config = os.path.join(skin, "Config.ini")
        with open(config, encoding="utf-8") as f:
            text = f.read()
        manifest_url = manifest_url or self.url + "/" + MANIFEST_PATH
        text = re.sub(r"(?m)^manifest_url=.*$", "manifest_url=" + manifest_url, text)
        text = re.sub(r"(?m)^trust_file=.*$", "trust_file=demo-trust.pem", text)
        if "manifest_url=" not in text:
            text += "\n[Settings]\nmanifest_url=%s\ntrust_file=demo-trust.pem\n" % manifest_url
        with open(config, "w", encoding="utf-8") as f:
            f.write(text)

    def start_program(self, display=None, log_name="program.log"):
        out = open(os.path.join(self.root, log_name), "ab")
        return subprocess.Popen([os.path.join(self.app, "reelwright-setup")], cwd=self.app,
                                env=self.env(display), stdout=out, stderr=subprocess.STDOUT,
                                start_new_session=True)

    def program_log(self, log_name="program.log"):
        try:
            with open(os.path.join(self.root, log_name), errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def product_started(self, log_name="program.log"):
        """Whether the product said it was running: its output line reaches
        the program's log when the launcher passes it on."""
        return PRODUCT_LINE in self.program_log(log_name)

    def write_behaviour(self, text):
        """Tells the demo product installer in Downloads how to behave when
        it runs (see tools/demoproduct)."""
        with open(os.path.join(self.downloads, PRODUCT_NAME + ".behaviour"), "w") as f:
            f.write(text)

    def installed_exe(self):
        return os.path.join(self.machine, INSTALL_DIR, PRODUCT_EXE)

    def uninstall_location(self):
        for key in (UNINSTALL_KEY, UNINSTALL_KEY.replace("SOFTWARE\\", "SOFTWARE\\WOW6432Node\\", 1)):
            value = hive_value(self.machine, key, "InstallLocation")
            if value and value[0] == "sz":
                return value[1]
        return None


# ---- The display and input ---------------------------------------------

class Xvfb:
    """An Xvfb server on a free display number, for a run without one."""

    def __init__(self, size="1280x800x24"):
        r, w = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", size, "-nolisten", "tcp",
                                      "-noreset"], pass_fds=(w,), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(w)
        number = b""
        deadline = time.monotonic() + 30
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = os.read(r, 16)
            if not chunk:
                break
            number += chunk
        os.close(r)
        if not number.strip():
            self.stop()
            raise Failure("Xvfb did not start")
        self.display = ":" + number.decode().strip()

    def load_resources(self, text):
        """Merges X resources (e.g. "Xft.dpi: 192") into the display's
        RESOURCE_MANAGER, as a desktop session does with xrdb."""
        r = subprocess.run(["xrdb", "-nocpp", "-merge"], input=text, text=True, capture_output=True,
                           env=dict(os.environ, DISPLAY=self.display))
        if r.returncode != 0:
            raise Failure("xrdb could not load the resources: " + r.stderr.strip())

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


class WindowManager:
    """openbox on a display: real decorations' rules, focus and its Alt+F4
    binding (which asks the active window to close, as a user's desktop does)."""

    def __init__(self, display):
        env = dict(os.environ, DISPLAY=display)
        self.proc = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, start_new_session=True)
        # openbox owns the screen once it has set the root window's check property.
        wait_for("the window manager", lambda: self.proc.poll() is None and subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True,
            text=True).stdout.find("window id") >= 0, 20)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


class Screen:
    """Finds the program's windows, clicks in them, reads and saves pixels.
    Points and rectangles inside a window are client coordinates of the
    layouts (1x); scale is the program's display scale, which turns them
    into the screen's pixels."""

    def __init__(self, stage, display, scale=1):
        self.stage = stage
        self.display = display
        self.scale = scale
        self.current = None  # the window that screenshots show
        self.env = dict(os.environ, DISPLAY=display)
        if "XAUTHORITY" not in self.env and os.path.exists(os.path.expanduser("~/.Xauthority")):
            self.env["XAUTHORITY"] = os.path.expanduser("~/.Xauthority")

    def xdotool(self, *args):
        r = subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, capture_output=True, text=True)
        return r.stdout if r.returncode == 0 else None

    def xwindows(self, *args):
        r = subprocess.run([self.stage.tool("rw-xwindows")] + [str(a) for a in args], env=self.env,
                           capture_output=True, text=True)
        return r.stdout if r.returncode == 0 else None

    def windows(self, role):
        """The shown windows of a role, bottom to top."""
        out = self.xwindows("find", role)
        return [int(w) for w in out.split()] if out else []

    def window(self, role, timeout=30):
        wid = wait_for("the window \"%s\"" % role, lambda: (self.windows(role) or [None])[0], timeout)
        self.current = wid
        return wid

    def wait_gone(self, role, timeout=10):
        wait_for("the window \"%s\" to close" % role, lambda: not self.windows(role), timeout)

    def prop(self, wid, name):
        """The text of an X property of a window as xprop shows it after
        the "=" (None when the window or the property is missing)."""
        r = subprocess.run(["xprop", "-id", str(wid), "-notype", name], env=self.env, capture_output=True,
                           text=True)
        if r.returncode != 0 or "=" not in r.stdout:
            return None
        return r.stdout.split("=", 1)[1].strip()

    def title(self, wid):
        """The window's title as text."""
        r = subprocess.run(["xdotool", "getwindowname", str(wid)], env=self.env, capture_output=True)
        return r.stdout.decode("utf-8", "replace").rstrip("\n") if r.returncode == 0 else None

    def icon_sizes(self, wid):
        """The sizes of the icons in _NET_WM_ICON, in their order."""
        r = subprocess.run(["xprop", "-id", str(wid), "-notype", "_NET_WM_ICON"], env=self.env,
                           capture_output=True, text=True)
        return [(int(w), int(h)) for w, h in re.findall(r"Icon \((\d+) x (\d+)\)", r.stdout)]

    def stacking(self):
        """The shown windows bottom to top, as (id, role)."""
        out = self.xwindows("stacking") or ""
        return [(int(line.split()[0]), line.split()[1]) for line in out.splitlines() if line.strip()]

    def props(self, wid):
        """The owner (transient_for), type and state of a window as the
        window manager reads them: a dict of strings."""
        out = self.xwindows("props", wid) or ""
        return dict(line.split("=", 1) for line in out.splitlines() if "=" in line)

    def focus(self):
        """The window that has the keyboard focus."""
        out = self.xwindows("focus")
        return int(out) if out else 0

    def geometry(self, wid):
        """Screen rectangle (x, y, width, height) of a window."""
        out = self.xdotool("getwindowgeometry", "--shell", wid)
        if not out:
            raise Failure("the window %d is gone" % wid)
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def origin(self, wid):
        return self.geometry(wid)[:2]

    def size(self, wid):
        """The window's size in layout pixels (its screen size over the scale)."""
        w, h = self.geometry(wid)[2:]
        return round(w / self.scale), round(h / self.scale)

    def to_screen(self, wid, x, y):
        """The screen point of a client point in layout pixels."""
        ox, oy = self.origin(wid)
        return ox + int(x * self.scale), oy + int(y * self.scale)

    def point(self, name, table, layout=None):
        """The click or probe point of a control: from the layout of the
        program's skin (layout, else the one LAYOUT_OF names) when the
        control floats, else from the table."""
        layout = layout or LAYOUT_OF.get(name)
        rect = layout and layout_rect(os.path.join(self.stage.app, "skin_anima"), layout, name)
        if not rect:
            return table[name]
        if table is BUTTON_PROBE:
            return rect[0] + 10, (rect[1] + rect[3]) // 2
        return (rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2

    def click_at(self, wid, x, y, what):
        sx, sy = self.to_screen(wid, x, y)
        # Press and release as a user does, with the pointer resting first
        # so the button sees it enter.
        self.xdotool("mousemove", "--sync", sx, sy)
        time.sleep(0.15)
        self.xdotool("click", "1")
        log("clicked " + what)

    def click(self, wid, name, layout=None):
        x, y = self.point(name, POINTS, layout)
        self.click_at(wid, x, y, name)

    def key(self, wid, keys, what=None):
        """Makes the window the active one (through the window manager when
        one runs) and presses keys there one after the other: "alt+F4", or
        a sequence such as "Tab Tab Return"."""
        self.xdotool("windowactivate", "--sync", wid)
        time.sleep(0.2)
        self.xdotool("key", "--clearmodifiers", *keys.split())
        log("pressed %s on %s" % (keys, what or wid))

    def park_pointer(self):
        self.xdotool("mousemove", "--sync", 2, 2)

    def pixel(self, x, y):
        r = subprocess.run([self.stage.tool("rw-screenshot"), "pixel", str(x), str(y)], env=self.env,
                           capture_output=True, text=True)
        return int(r.stdout, 16) if r.returncode == 0 else None

    def button_colour(self, wid, name):
        x, y = self.point(name, BUTTON_PROBE)
        return self.pixel(*self.to_screen(wid, x, y))

    def signature(self, wid, rect, steps=4):
        """Colours of a grid of steps x steps points inside a client
        rectangle (left, top, right, bottom): tells whether what it shows
        changed."""
        ox, oy = self.origin(wid)
        left, top, right, bottom = rect
        points = [(ox + int((left + (right - left) * (2 * i + 1) // (2 * steps)) * self.scale),
                   oy + int((top + (bottom - top) * (2 * j + 1) // (2 * steps)) * self.scale))
                  for j in range(steps) for i in range(steps)]
        # One call for every point: a slow start of the helper (a sanitizer
        # build) must not spread one probe across a transition.
        r = subprocess.run([self.stage.tool("rw-screenshot"), "pixel"] + [str(c) for p in points for c in p],
                           env=self.env, capture_output=True, text=True)
        colours = r.stdout.split() if r.returncode == 0 else []
        if len(colours) != len(points):
            return tuple(None for _ in points)
        return tuple(int(c, 16) for c in colours)

    def shows_button(self, wid, name, reference):
        """Whether the window shows the primary button name, judged by the
        colour of the same picture seen earlier (reference)."""
        colour = self.button_colour(wid, name)
        if colour is None or reference is None:
            return False
        return all(abs(((colour >> s) & 255) - ((reference >> s) & 255)) <= 24 for s in (0, 8, 16))

    def shot(self, name, windows=None):
        """Saves windows (a dialog with its owner: the rectangle that holds
        both), by default the latest window, as they show on the screen;
        the whole screen when a window is gone."""
        self.stage.shot_count += 1
        path = os.path.join(self.stage.shots, "%02d-%s.png" % (self.stage.shot_count, name))
        tool = self.stage.tool("rw-screenshot")
        ids = [str(w) for w in (windows or [self.current]) if w]
        if not ids or subprocess.run([tool, "save", path] + ids, env=self.env,
                                     capture_output=True).returncode != 0:
            subprocess.run([tool, "save", path], env=self.env, capture_output=True)
        return path


def stop_process(proc, timeout=10):
    if proc and proc.poll() is None:
        try:
            os.killpg(proc.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            proc.wait(timeout)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


# ---- The whole flow, as a user clicks it ---------------------------------

def click_through(stage, screen, proc, expect_check_dialog=False, timeout=600, on_step=None,
                  product_log="program.log"):
    """Options window -> (installation-check dialog) -> download window ->
    complete page -> "StartNow". Returns when the product has started and
    the program has ended."""
    step = on_step or (lambda name: None)
    wid = screen.window(OPTIONS_WINDOW, 60)
    screen.park_pointer()
    install_colour = wait_for("the options window to be drawn",
                              lambda: screen.button_colour(wid, "InstallNow"), 30)
    time.sleep(0.5)  # let the first paint settle for the picture
    install_colour = screen.button_colour(wid, "InstallNow") or install_colour
    step("options-window")
    screen.click(wid, "InstallNow")
    if expect_check_dialog:
        dlg = screen.window(INSTALL_CHECK_DIALOG, 30)
        screen.park_pointer()
        time.sleep(0.5)
        step("installation-check-dialog")
        screen.click(dlg, "Quitbtn")
    frame = screen.window(DOWNLOAD_WINDOW, 60)
    screen.park_pointer()
    time.sleep(1.5)
    step("download-window")
    taken = set()

    def once(name, cond):
        if name not in taken and cond():
            taken.add(name)
            step(name)

    def parts_growing():
        try:
            return any(n.endswith(".rwpart") for n in os.listdir(stage.downloads))
        except OSError:
            return False

    def complete():
        if proc.poll() is not None:
            raise Failure("the program ended before the complete page (exit code %s)\n%s"
                          % (proc.returncode, stage.program_log(product_log)))
        once("downloading", parts_growing)
        once("framework-install", lambda: os.path.exists(os.path.join(stage.downloads, FRAMEWORK_NAME))
             and not os.path.exists(stage.installed_exe()))
        once("product-install", lambda: os.path.exists(stage.installed_exe()))
        return screen.shows_button(frame, "StartNow", install_colour)

    wait_for("the complete page", complete, timeout, interval=0.5)
    step("complete-page")
    screen.click(frame, "StartNow")
    wait_for("the program to end after StartNow", lambda: proc.poll() is not None, 30)
    # The product's own sign of its start (the launcher may not pass its
    # output on to the program's log).
    try:
        wait_for("the product's sign of its start", lambda: stage.product_started(product_log), 5)
        log("the product started")
    except Failure:
        log("note: the product gave no sign of its start")
    return install_colour


def main(argv):
    """Command line of the demo: rwe2e.py demo STAGE BINDIR SRCDIR SIZE"""
    if len(argv) != 6 or argv[1] != "demo":
        print("usage: rwe2e.py demo STAGE BINDIR SRCDIR PRODUCT-SIZE-BYTES", file=sys.stderr)
        return 2
    stage = Stage(argv[2], argv[3], argv[4])
    size = int(argv[5])
    missing = stage.missing_pieces(need_program=False)
    if missing:
        print("demo: missing pieces: " + ", ".join(missing), file=sys.stderr)
        return 1
    program_missing = stage.missing_pieces(need_program=True)
    xvfb = proc = None
    try:
        stage.fresh()
        log("signing the demo installers (product padded to %d MiB)" % (size >> 20))
        product = stage.make_packages(size)
        stage.start_host()
        stage.write_manifest()
        log("manifest: %s/%s" % (stage.url, MANIFEST_PATH))
        for path in (product, os.path.join(stage.www, "downloads", FRAMEWORK_NAME)):
            subprocess.run([stage.tool("rw-signtool"), "verify", "--roots", os.path.join(stage.signing, "ca.pem"),
                            path], check=True, stdout=subprocess.DEVNULL)
        if not stage.https_answers():
            raise Failure("the content host does not serve the manifest")
        log("content host serves the manifest; both installers carry good signatures")
        if program_missing:
            print("demo: the content host and the signed packages were set up and checked (and are "
                  "stopped again), but these pieces are not built yet: %s." % ", ".join(program_missing),
                  file=sys.stderr)
            return 3
        stage.prepare_app()
        display = os.environ.get("DISPLAY")
        if display:
            log("starting reelwright-setup on %s; install, then press Start Now" % display)
            proc = stage.start_program(display)
            proc.wait()
        else:
            xvfb = Xvfb()
            log("no display: running under Xvfb %s and clicking through" % xvfb.display)
            screen = Screen(stage, xvfb.display)
            proc = stage.start_program(xvfb.display)
            click_through(stage, screen, proc, on_step=lambda name: log("screenshot " + screen.shot(name)))
        log("program ended with code %s" % proc.returncode)
        exe = stage.installed_exe()
        if os.path.exists(exe):
            log("installed: " + exe)
        downloaded = os.path.join(stage.downloads, PRODUCT_NAME)
        if os.path.exists(downloaded):
            same = subprocess.run(["cmp", "-s", downloaded, product]).returncode == 0
            log("downloaded installer %s the served file" % ("matches" if same else "DIFFERS FROM"))
        if not display:
            log("screenshots: " + stage.shots)
        return 0
    except Failure as e:
        print("demo: " + str(e), file=sys.stderr)
        if xvfb:
            print("demo: screenshots so far: " + stage.shots, file=sys.stderr)
        return 1
    finally:
        stop_process(proc)
        if xvfb:
            xvfb.stop()
        stage.stop_host()


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *a: sys.exit(130))
    sys.exit(main(sys.argv))
