"""The installer's main job with the Windows program, under Wine.

    rwwindemo.py STAGE WINDOWS-BUILD LINUX-BIN SRCDIR PRODUCT-SIZE-BYTES

Used by scripts/demo.sh --windows. Everything it writes is inside the stage
folder (the layout of rwe2e.Stage), plus the stage's own Wine prefix
(STAGE/wine/prefix, made by scripts/wine-prefix.sh):

  - the demo installers of the Windows build, the product padded to
    PRODUCT-SIZE-BYTES, each signed with Authenticode by a throwaway CA;
  - nginx serving them and the manifest at https://localhost:<port> (Wine
    matches host names only; the host allows TLS 1.2), its CA trusted in the
    prefix's LocalMachine ROOT store;
  - a copy of reelwright-setup.exe with its skin, whose Config.ini points at
    the host and trusts the code-signing CA;
then it runs the program under Wine (on $DISPLAY, or under Xvfb where it
clicks through and takes screenshots), and checks the installed product in
the prefix's C:\\Program Files, the uninstall entry in the prefix's registry
and the downloaded installer against the served one.

Exit codes: 0 done, 1 failed, 3 a piece is not built yet (what was set up is
checked and stopped again).
"""

import os
import shutil
import subprocess
import sys

import rwe2e
from rwe2e import (FRAMEWORK_NAME, MANIFEST_PATH, PRODUCT_EXE, PRODUCT_NAME, PRODUCT_NAME_X86,
                   UNINSTALL_KEY, Failure, log, stop_process)

SETUP = "reelwright-setup.exe"


class WinStage(rwe2e.Stage):
    def __init__(self, root, winbuild, linuxbin, srcdir):
        super().__init__(root, os.path.join(winbuild, "bin"), srcdir)
        self.winbuild = os.path.abspath(winbuild)
        self.linuxbin = os.path.abspath(linuxbin)
        self.prefix = os.path.join(self.root, "wine", "prefix")
        self.script = os.path.join(self.srcdir, "scripts", "wine-prefix.sh")

    def product_starts(self):
        """Lines of the record the installed demo product writes each time it
        starts."""
        try:
            with open(os.path.join(os.path.dirname(self.installed_exe()), "product-starts.txt"),
                      errors="replace") as f:
                return [line for line in f.read().splitlines() if line.strip()]
        except OSError:
            return []

    def product_started(self, log_name="program.log"):
        """A Windows program started without a console has no output for the
        log: the demo product's record of its starts tells instead."""
        return bool(self.product_starts())

    def missing_program(self):
        missing = []
        if not os.path.exists(os.path.join(self.winbuild, "signed-tools", SETUP)):
            missing.append(SETUP)
        if not os.path.isdir(self.tool("skin_anima")):
            missing.append("skin_anima")
        return missing

    def tool(self, name):
        # The screen helpers are programs of the Linux build (X clients).
        if name in ("rw-screenshot", "rw-xwindows"):
            return os.path.join(self.linuxbin, name)
        return super().tool(name)

    def fresh(self):
        """Everything of an earlier run goes but the Wine prefix (making one
        takes a while); its installation is removed by forget_installation."""
        self.stop_host()
        os.makedirs(self.root, exist_ok=True)
        for name in os.listdir(self.root):
            if name not in ("wine", "wine.lock"):
                path = os.path.join(self.root, name)
                if os.path.isdir(path) and not os.path.islink(path):
                    shutil.rmtree(path)
                else:
                    os.remove(path)
        for sub in ("www", "signing", "app", "shots"):
            os.makedirs(getattr(self, sub), exist_ok=True)

    # The installers are the Windows build's, signed with Authenticode by an
    # RSA CA (Wine verifies RSA signatures only); the padding after the last
    # section is covered by the signature.
    def make_signing_ca(self):
        subprocess.run(["sh", os.path.join(self.srcdir, "tools", "signtool", "make-test-ca.sh"),
                        self.signing, "rsa"], check=True)

    def installer_program(self, name):
        return self.tool(name + ".exe")

    def sign(self, path):
        subprocess.run(["sh", os.path.join(self.srcdir, "tools", "signtool", "authenticode-sign.sh"),
                        self.signing, "signer", path, path + ".signed"], check=True)
        os.replace(path + ".signed", path)

    def start_host(self, limit_rate=None, faults=False):
        super().start_host(limit_rate, faults)
        # Wine checks the certificate's DNS names only: the host by name.
        self.url = self.url.replace("https://127.0.0.1:", "https://localhost:")

    def prefix_cmd(self, *args, display=None):
        env = dict(os.environ, DISPLAY=display) if display else None
        r = subprocess.run([self.script] + [str(a) for a in args], capture_output=True, text=True,
                           env=env)
        if r.returncode != 0:
            raise Failure("wine-prefix.sh %s failed: %s" % (args[0], r.stderr.strip()))
        return r.stdout

    def wine_env(self, display=None):
        env = dict(os.environ, WINEPREFIX=self.prefix, WINEDEBUG=os.environ.get("WINEDEBUG", "-all"),
                   WINEDLLOVERRIDES="mscoree,mshtml=", LC_ALL=rwe2e.LOCALES[self.lang])
        if display:
            env["DISPLAY"] = display
        return env

    def wine(self, *args, display=None, check=True):
        r = subprocess.run(["wine"] + [str(a) for a in args], env=self.wine_env(display),
                           stdin=subprocess.DEVNULL, capture_output=True)
        if check and r.returncode != 0:
            raise Failure("wine %s failed (%d)" % (" ".join(map(str, args)), r.returncode))
        return r.stdout.decode("utf-8", "replace")

    def prepare_app(self, manifest_url=None):
        """The signed program and its skin; Config.ini points at the host and
        the skin trusts the code-signing CA (the prefix trusts the TLS CA)."""
        shutil.copy2(os.path.join(self.winbuild, "signed-tools", SETUP), self.app)
        shutil.copytree(self.tool("skin_anima"), os.path.join(self.app, "skin_anima"))
        self.write_app_config(manifest_url, (os.path.join(self.signing, "ca.pem"),))
        return os.path.join(self.app, SETUP)

    def start_program(self, display=None, log_name="program.log"):
        out = open(os.path.join(self.root, log_name), "ab")
        return subprocess.Popen(["wine", os.path.join(self.app, SETUP)], cwd=self.app,
                                env=self.wine_env(display), stdin=subprocess.DEVNULL, stdout=out,
                                stderr=subprocess.STDOUT, start_new_session=True)

    def user_downloads(self):
        users = os.path.join(self.prefix, "drive_c", "users")
        for name in os.listdir(users) if os.path.isdir(users) else []:
            d = os.path.join(users, name, "Downloads")
            if name != "Public" and os.path.isdir(d):
                return d
        return None

    def installed_exe(self):
        return os.path.join(self.prefix, "drive_c", "Program Files", "Corvanta Reelwright", PRODUCT_EXE)

    def uninstall_location(self):
        for view in ("/reg:64", "/reg:32"):
            out = self.wine("reg", "query", "HKLM\\" + UNINSTALL_KEY, "/v", "InstallLocation", view,
                            check=False)
            for line in out.splitlines():
                if "InstallLocation" in line and "REG_SZ" in line:
                    return line.split("REG_SZ", 1)[1].strip()
        return None

    def forget_installation(self):
        shutil.rmtree(os.path.dirname(self.installed_exe()), ignore_errors=True)
        for view in ("/reg:64", "/reg:32"):
            self.wine("reg", "delete", "HKLM\\" + UNINSTALL_KEY, "/f", view, check=False)


def main(argv):
    if len(argv) != 6:
        print("usage: rwwindemo.py STAGE WINDOWS-BUILD LINUX-BIN SRCDIR PRODUCT-SIZE-BYTES", file=sys.stderr)
        return 2
    stage = WinStage(argv[1], argv[2], argv[3], argv[4])
    size = int(argv[5])
    missing = [n for n in ("rw-demo-setup.exe", "rw-framework-peer.exe") if not os.path.exists(stage.tool(n))]
    missing += [c for c in ("nginx", "openssl", "curl", "wine", "osslsigncode")
                if not shutil.which(c) and not os.path.exists("/usr/sbin/" + c)]
    if missing:
        print("demo: missing pieces: " + ", ".join(missing), file=sys.stderr)
        return 1
    xvfb = proc = None
    prefix_started = False
    try:
        stage.fresh()
        log("signing the Windows demo installers with Authenticode (product padded to %d MiB)" % (size >> 20))
        product = stage.make_packages(size)
        for path in (product, os.path.join(stage.www, "downloads", FRAMEWORK_NAME)):
            subprocess.run(["osslsigncode", "verify", "-CAfile", os.path.join(stage.signing, "ca.pem"),
                            "-in", path], check=True, stdout=subprocess.DEVNULL)
        stage.start_host()
        stage.write_manifest()
        if not stage.https_answers():
            raise Failure("the content host does not serve the manifest at " + stage.url)
        log("content host: %s/%s (both installers carry good signatures)" % (stage.url, MANIFEST_PATH))
        # The prefix's desktop takes the display its services start with, and
        # every window of the prefix goes where the desktop is: without a
        # display of its own the demo's Xvfb comes first.
        display = os.environ.get("DISPLAY")
        if not display:
            xvfb = rwe2e.Xvfb()
        log("preparing the Wine prefix " + stage.prefix)
        stage.prefix_cmd("start", stage.root, display=display or xvfb.display)
        prefix_started = True
        stage.prefix_cmd("trust", stage.root, stage.host_env["RW_CONTENTHOST_CA"])
        missing = stage.missing_program()
        if missing:
            print("demo --windows: the Windows program is not built yet (%s): the content host, the "
                  "signed Windows installers and the Wine prefix were set up and checked, and are "
                  "stopped again; nothing was installed." % ", ".join(missing), file=sys.stderr)
            return 3
        stage.forget_installation()
        stage.downloads = stage.user_downloads()
        if not stage.downloads:
            raise Failure("the prefix has no user Downloads folder")
        for name in (PRODUCT_NAME, FRAMEWORK_NAME):
            if os.path.exists(os.path.join(stage.downloads, name)):
                os.remove(os.path.join(stage.downloads, name))
        stage.prepare_app()
        if display:
            log("starting %s under Wine on %s; install, then press Start Now" % (SETUP, display))
            proc = stage.start_program(display)
            proc.wait()
        else:
            log("no display: running under Xvfb %s and clicking through" % xvfb.display)
            # The end-to-end driver's screen knows the program's windows under
            # Wine (it builds on this module, so it comes in here).
            from rwwine import WineScreen
            screen = WineScreen(stage, xvfb.display)
            proc = stage.start_program(xvfb.display)
            rwe2e.click_through(stage, screen, proc, on_step=lambda name: log("screenshot " + screen.shot(name)))
        log("program ended with code %s" % proc.returncode)
        problems = []
        if os.path.exists(stage.installed_exe()):
            log("installed: " + stage.installed_exe())
        else:
            problems.append("no product in the prefix's C:\\Program Files")
        if not display:
            # Without a display the demo pressed "Start Now" itself.
            if stage.product_started():
                log("the product started: " + "; ".join(stage.product_starts()))
            else:
                problems.append("the product did not start after Start Now")
        location = stage.uninstall_location()
        if location:
            log("uninstall entry: InstallLocation=" + location)
        else:
            problems.append("no uninstall entry in the prefix's registry")
        downloaded = os.path.join(stage.downloads, PRODUCT_NAME)
        if os.path.exists(downloaded) and subprocess.run(["cmp", "-s", downloaded, product]).returncode == 0:
            log("the downloaded installer matches the served file")
        else:
            problems.append("the downloaded installer is missing or differs from the served file")
        if not display:
            log("screenshots: " + stage.shots)
        if problems:
            raise Failure("; ".join(problems))
        return 0
    except (Failure, subprocess.CalledProcessError) as e:
        print("demo: " + str(e), file=sys.stderr)
        return 1
    finally:
        stop_process(proc)
        if xvfb:
            xvfb.stop()
        stage.stop_host()
        if prefix_started:
            subprocess.run([stage.script, "stop", stage.root], capture_output=True)


if __name__ == "__main__":
    import signal
    signal.signal(signal.SIGTERM, lambda *a: sys.exit(130))
    sys.exit(main(sys.argv))
