"""End-to-end runs of the Windows program (reelwright-setup.exe) under Wine,
on an Xvfb display with openbox, clicked with real X input, against nginx
over TLS (https://localhost) with Authenticode-signed installers.

    wine_cases.py CASE --winbuild BUILD-WINDOWS --linuxbin BUILD/bin --src SOURCE
                  --stage FOLDER [--shots FOLDER]

Each case works in its own stage folder with a fresh Wine prefix of its own
(tools/e2e/rwwine.py) and ends every process it started, the prefix's server
and services included. The screen helpers are X programs of the Linux build
(--linuxbin). Exit code 0 passed, 1 failed, 77 skipped (a piece is not built
or installed yet; the message names it).
"""

import argparse
import filecmp
import json
import os
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "e2e"))
import e2e_cases  # noqa: E402
import rwe2e  # noqa: E402
import rwwine  # noqa: E402
from e2e_cases import expect, open_options  # noqa: E402
from rwe2e import Failure, log, wait_for  # noqa: E402

SKIP = 77
# Below CTest's time-out, so that a case that hangs still ends its prefix,
# nginx and display.
CASE_BUDGET_S = 330
INSTALL_FOLDER = "C:\\Program Files\\Corvanta Reelwright"


class CaseRun(rwwine.WineRun):
    """A run with the checks of what a case leaves in the prefix."""

    def start(self, log_name="program.log"):
        if not self.stage.wine_running:
            self.stage.start_wine(self.xvfb.display)
        return super().start(log_name)

    def check_installed(self):
        """The downloaded and the installed files equal the served one byte
        for byte, no part file is left in the profile's Downloads folder, and
        the uninstall entry in the prefix's registry names C:\\Program Files.
        Ends the prefix (its registry is written out when it ends); the next
        start starts it again."""
        s = self.stage
        downloaded = os.path.join(s.downloads, rwe2e.PRODUCT_NAME)
        expect(os.path.exists(downloaded), "the product installer is in the profile's Downloads folder")
        expect(filecmp.cmp(downloaded, self.product, shallow=False),
               "the downloaded installer equals the served file byte for byte")
        expect(os.path.exists(s.installed_exe()), "the product executable is in C:\\Program Files")
        expect(filecmp.cmp(s.installed_exe(), self.product, shallow=False),
               "the installed product equals what the installer carries")
        leftovers = [n for n in os.listdir(s.downloads) if n.endswith((".rwpart", ".rwrec"))]
        expect(not leftovers, "no part files are left in Downloads (found %s)" % leftovers)
        s.stop_wine()
        location = s.uninstall_location()
        expect(location == INSTALL_FOLDER + "\\", "the uninstall entry's InstallLocation in the prefix's "
               "system.reg is %r (found %r)" % (INSTALL_FOLDER + "\\", location))

    def expect_product_started(self, times=1):
        """The installed product recorded its starts, each in its own
        folder (the demo product writes product-starts.txt beside itself)."""
        starts = wait_for("the product's record of its start",
                          lambda: len(self.stage.product_starts()) >= times and self.stage.product_starts(), 10)
        expect(len(starts) == times, "the product started %d time(s) (record: %s)" % (times, starts))
        expect(all(line.lower().rstrip("\\") == "cwd=" + INSTALL_FOLDER.lower() for line in starts),
               "the product started in its installation folder (%s)" % starts)

    # What Wine tells the X display of a window: the title (translated), the
    # class Wine derives from the program file, the icons the program gave.
    def expect_named_window(self, wid, what):
        screen = self.screen
        title = screen.title(wid) or ""
        expect("Corvanta Reelwright" in title, "the %s's title names the product (%r)" % (what, title))
        wm_class = screen.prop(wid, "WM_CLASS") or ""
        expect(wm_class == '"%s", "%s"' % (rwwine.PROGRAM_CLASS, rwwine.PROGRAM_CLASS),
               "the %s's WM_CLASS is the program's (%s)" % (what, wm_class))
        # The system's icon sizes are its own pixels: 16 and 32 at 96 DPI, twice
        # that on a 2x desktop.
        sizes = screen.icon_sizes(wid)
        small, large = round(16 * self.scale), round(32 * self.scale)
        expect((small, small) in sizes and (large, large) in sizes,
               "the %s carries the application icon in its small and large sizes (%s)" % (what, sizes))
        return title

    def expect_dialog_of(self, dlg, owner, role):
        """An owned window: Wine makes it transient for its owner and types it
        as a dialog. (Wine never sets _NET_WM_STATE_MODAL; the owner's being
        disabled does not reach the X display.)"""
        props = self.screen.props(dlg)
        expect(props.get("transient_for") == str(owner),
               "the dialog \"%s\" belongs to its window (%s)" % (role, props))
        expect("_NET_WM_WINDOW_TYPE_DIALOG" in props.get("type", "").split(),
               "the window \"%s\" is typed as a dialog" % role)
        # Centred over its owner at every scale (within a pixel of rounding per
        # layout pixel).
        ox, oy, ow, oh = self.screen.geometry(owner)
        dx, dy, dw, dh = self.screen.geometry(dlg)
        off = (dx + dw / 2 - (ox + ow / 2), dy + dh / 2 - (oy + oh / 2))
        expect(all(abs(d) <= 2 * self.scale for d in off),
               "the dialog \"%s\" is centred over its window (off by %+.0f, %+.0f)" % (role, off[0], off[1]))


# ---- The cases -------------------------------------------------------------

def case_fresh_install(run):
    """Options window -> Install Now -> download window -> complete page ->
    Start Now starts the installed product; the prefix holds the product,
    the download and the uninstall entry."""
    run.setup(framework_installed=True)
    proc = run.start()
    rwe2e.click_through(run.stage, run.screen, proc, on_step=run.step)
    expect(proc.returncode == 0, "the program ends with code 0")
    run.expect_product_started()
    run.check_installed()
    expect(not os.path.exists(os.path.join(run.stage.downloads, rwe2e.FRAMEWORK_NAME)),
           "the framework installer is not fetched when the prefix's registry has the framework")


def case_network_failure(run):
    """The content host stops in the middle of the download: the failure
    page; Retry once it is back resumes the download, and the installation
    completes with the very file that was served."""
    run.setup(framework_installed=True, limit_rate="1m")
    s = run.stage
    screen = run.screen
    proc = run.start()
    wid, colour = open_options(run, proc)
    screen.click(wid, "InstallNow")
    frame = screen.window(rwe2e.DOWNLOAD_WINDOW, 60)
    screen.park_pointer()

    def part_bytes():
        return rwe2e.stored_bytes(s.downloads, rwe2e.PRODUCT_NAME)

    wait_for("a first MiB to arrive", lambda: part_bytes() >= 1024 * 1024, 60)
    run.step("downloading")
    s.kill_host()
    cut_at = part_bytes()
    log("content host stopped after %d bytes" % cut_at)
    expect(cut_at < rwwine.SMALL_PRODUCT, "the download was cut in its middle")
    wait_for("the network-failure page", lambda: screen.shows_button(frame, "Restartdownload", colour), 90, 0.5)
    run.step("network-failure-page")
    expect(proc.poll() is None, "the program is still running on the failure page")
    expect(not os.path.exists(os.path.join(s.downloads, rwe2e.PRODUCT_NAME)), "no final file after the failure")
    s.restart_host()
    screen.click(frame, "Restartdownload")
    wait_for("the download to go on", lambda: part_bytes() > cut_at
             or os.path.exists(os.path.join(s.downloads, rwe2e.PRODUCT_NAME)), 30)
    run.step("download-resumed")
    wait_for("the complete page", lambda: proc.poll() is None and screen.shows_button(frame, "StartNow", colour),
             180, 0.5)
    run.step("complete-page")
    screen.click(frame, "StartNow")
    wait_for("the program to end", lambda: proc.poll() is not None, 30)
    expect(proc.returncode == 0, "the program ends with code 0 after Start Now")
    run.expect_product_started()
    run.check_installed()


def case_second_install(run):
    """A second install over the first: the installation-check dialog,
    owned by the options window, asks first; "Yes" installs again from the
    complete earlier download."""
    run.setup(framework_installed=True)
    s = run.stage
    proc = run.start()
    rwe2e.click_through(s, run.screen, proc, on_step=run.step)
    run.check_installed()
    downloaded = os.path.join(s.downloads, rwe2e.PRODUCT_NAME)
    first_time = os.stat(downloaded).st_mtime_ns
    second = run.start("second.log")
    wid, colour = open_options(run, second)
    run.screen.click(wid, "InstallNow")
    dlg = e2e_cases.dialog_over(run, wid, rwe2e.INSTALL_CHECK_DIALOG, "installation-check-dialog")
    run.screen.click(dlg, "Quitbtn")
    frame = run.screen.window(rwe2e.DOWNLOAD_WINDOW, 60)
    run.screen.park_pointer()
    wait_for("the complete page", lambda: second.poll() is None and
             run.screen.shows_button(frame, "StartNow", colour), 120, 0.5)
    run.step("complete-page-second")
    run.screen.click(frame, "StartNow")
    wait_for("the second run to end", lambda: second.poll() is not None, 30)
    expect(second.returncode == 0, "the second run ends with code 0")
    run.expect_product_started(times=2)
    expect(os.stat(downloaded).st_mtime_ns == first_time,
           "the complete earlier download is reused, not fetched again")
    run.check_installed()


# ---- The driver ------------------------------------------------------------

def case_harness(run):
    """What the driver leaves when a case is ended from outside (CTest's
    time-out, Ctrl+C): a child run ("hang") sets up a stage, installs the
    demo product in its prefix with the installer's silent command line,
    starts the product to run until it is killed, and waits. SIGTERM to
    the child must end all of it (the prefix's server, services and
    programs, nginx, Xvfb, openbox), and the prefix's registry must hold
    the installer's uninstall entry afterwards."""
    args = run.args
    stage = os.path.join(args.stage, "child")
    record = os.path.join(args.stage, "child-processes.json")
    if os.path.exists(record):
        os.remove(record)
    child = subprocess.Popen([sys.executable, os.path.abspath(__file__), "hang", "--winbuild", args.winbuild,
                              "--linuxbin", args.linuxbin, "--src", args.src, "--stage", stage],
                             stdin=subprocess.DEVNULL)
    run.procs.append(child)
    prefix = os.path.join(stage, "wine", "prefix")
    pids = {}

    def end_what_the_child_left():
        # Only when the child failed to; the checks below say so.
        for pid in pids.values():
            if rwe2e.alive(pid):
                os.kill(pid, signal.SIGKILL)
        if os.path.isdir(prefix):
            rwwine.stop_prefix(prefix)

    run.cleanups.append(end_what_the_child_left)

    def recorded():
        if child.poll() is not None:
            raise Failure("the child run ended early (code %s)" % child.returncode)
        return os.path.exists(record)

    wait_for("the child run to set up and install", recorded, 120, 0.2)
    with open(record) as f:
        pids.update(json.load(f))
    expect(all(rwe2e.alive(pid) for pid in pids.values()), "the child's processes run (%s)" % pids)
    child.send_signal(signal.SIGTERM)
    wait_for("the child run to end on SIGTERM", lambda: child.poll() is not None, 60, 0.1)
    left = {name: pid for name, pid in pids.items() if rwe2e.alive(pid)}
    expect(not left, "nothing the child started is left running (found %s)" % left)
    expect(not rwwine.prefix_processes(prefix), "no process runs in the child's prefix")
    keys = rwwine.read_wine_hive(os.path.join(prefix, "system.reg"))
    location = rwwine.hklm_value(keys, rwe2e.UNINSTALL_KEY, "InstallLocation")
    expect(location == ("sz", INSTALL_FOLDER + "\\"),
           "the installer's uninstall entry is in the prefix's system.reg after the end (%s)" % (location,))


def case_hang(run):
    """The child of case_harness; never ends by itself."""
    run.setup(program=False)
    s = run.stage
    installer = os.path.join(s.downloads, rwe2e.PRODUCT_NAME)
    shutil.copyfile(run.product, installer)
    s.wine(installer, "/progress=C:\\users\\Public\\progress.txt", "/VERYSILENT",
           "/LOG=C:\\users\\Public\\setup.log", "/NORESTART", "/DIR=" + INSTALL_FOLDER, "/LANG=en",
           "agreeImprove=0")
    expect(filecmp.cmp(s.installed_exe(), run.product, shallow=False), "the product is in C:\\Program Files")
    product = subprocess.Popen(["wine", s.installed_exe(), "--stay"], env=s.wine_env(), stdin=subprocess.DEVNULL,
                               cwd=os.path.dirname(s.installed_exe()),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    run.expect_product_started()
    pids = {"product": product.pid, "Xvfb": run.xvfb.proc.pid, "openbox": run.wm.proc.pid,
            "nginx": s.host_pid()}
    pids.update({"prefix-%d" % pid: pid for pid in rwwine.prefix_processes(s.prefix)})
    with open(os.path.join(os.path.dirname(s.root), "child-processes.json.tmp"), "w") as f:
        json.dump(pids, f)
    os.replace(os.path.join(os.path.dirname(s.root), "child-processes.json.tmp"),
               os.path.join(os.path.dirname(s.root), "child-processes.json"))
    while True:
        time.sleep(1)


CASES = {name[len("case_"):]: fn for name, fn in globals().items() if name.startswith("case_")}
# The screenshot tour of e2e_cases, the same steps and checks, under Wine, at
# 1x and on a 2x desktop (the prefix at 192 DPI): "screenshot_tour_ja",
# "screenshot_tour_ja_2x".
TOUR_LANGUAGES = ("en", "ja")
for _lang in TOUR_LANGUAGES:
    CASES[e2e_cases.TOUR_PREFIX + _lang] = e2e_cases.tour
    CASES[e2e_cases.TOUR_PREFIX + _lang + "_2x"] = e2e_cases.tour


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--winbuild", required=True)
    parser.add_argument("--linuxbin", required=True)
    parser.add_argument("--src", required=True)
    parser.add_argument("--stage", required=True)
    parser.add_argument("--shots", help="folder of the screenshots (default: STAGE/shots)")
    args = parser.parse_args()
    lang, scale = e2e_cases.language_and_scale(args.case)
    stage = rwwine.WineStage(args.stage, args.winbuild, args.linuxbin, args.src, lang=lang, shots=args.shots)
    missing = stage.missing_pieces(need_program=args.case not in ("harness", "hang"))
    if missing:
        print("SKIPPED: not available yet: " + ", ".join(missing))
        return SKIP

    def out_of_time(*_):
        raise Failure("the case took longer than %ds" % CASE_BUDGET_S)

    signal.signal(signal.SIGALRM, out_of_time)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    signal.alarm(CASE_BUDGET_S)
    started = time.monotonic()
    with CaseRun(stage, scale) as run:
        run.args = args
        try:
            CASES[args.case](run)
        except Failure as e:
            if run.screen:
                print("screenshot at failure: " + run.screen.shot("failure"))
            print("FAILED: %s\n--- program output ---\n%s" % (e, stage.program_log()))
            return 1
    log("passed in %.0fs; screenshots in %s" % (time.monotonic() - started, stage.shots))
    return 0


if __name__ == "__main__":
    sys.exit(main())
