"""End-to-end runs of the built installer under Xvfb, clicked with real X
input (xdotool), against nginx over TLS with signed installers.

    e2e_cases.py CASE --bin BUILD/bin --src SOURCE --stage FOLDER

Each case works in its own stage folder (machine folder, profile, temporary
folder, content host on free ports, its own Xvfb display) and ends every
process it started. Exit code 0 passed, 1 failed, 77 skipped (a piece is not
built or installed yet; the message names it). Screenshots of each step stay
in FOLDER/shots.
"""

import argparse
import filecmp
import os
import signal
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "e2e"))
import rwe2e  # noqa: E402
from rwe2e import Failure, log, wait_for  # noqa: E402

SKIP = 77
# Below CTest's time-out, so that a case that hangs still stops its nginx,
# Xvfb and program (nginx runs as a daemon that CTest would not end).
CASE_BUDGET_S = 330
# Small enough to stay fast, large enough to be cut in its middle when the
# host is slowed to 1 MiB/s.
SMALL_PRODUCT = 6 * 1024 * 1024
INSTALL_LOCATION = "C:\\Program Files\\Corvanta Reelwright\\"


class Run:
    """One case: the stage, the display and what was started."""

    def __init__(self, args):
        self.stage = rwe2e.Stage(args.stage, args.bin, args.src)
        self.xvfb = None
        self.procs = []

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        for proc in self.procs:
            rwe2e.stop_process(proc)
        if self.xvfb:
            self.xvfb.stop()
        self.stage.stop_host()

    def setup(self, framework_installed=True, limit_rate=None):
        s = self.stage
        s.fresh()
        self.product = s.make_packages(SMALL_PRODUCT)
        s.start_host(limit_rate=limit_rate)
        s.write_manifest()
        s.prepare_app()
        if framework_installed:
            rwe2e.write_netfx_release(s.machine, 528040)
        self.xvfb = rwe2e.Xvfb()
        self.screen = rwe2e.Screen(s, self.xvfb.display)

    def start(self, log_name="program.log"):
        proc = self.stage.start_program(self.xvfb.display, log_name)
        self.procs.append(proc)
        return proc

    def step(self, name):
        log("screenshot " + self.screen.shot(name))

    def check_installed(self):
        """The downloaded and the installed files equal the served one byte
        for byte, no part file is left, and the uninstall entry names the
        installation folder."""
        s = self.stage
        downloaded = os.path.join(s.downloads, rwe2e.PRODUCT_NAME)
        expect(os.path.exists(downloaded), "the product installer is in Downloads")
        expect(filecmp.cmp(downloaded, self.product, shallow=False),
               "the downloaded installer equals the served file byte for byte")
        expect(os.path.exists(s.installed_exe()), "the product executable is installed")
        expect(filecmp.cmp(s.installed_exe(), self.product, shallow=False),
               "the installed product equals what the installer carries")
        leftovers = [n for n in os.listdir(s.downloads) if "_" in n and n.split("_")[-1].isdigit()]
        expect(not leftovers, "no part files are left in Downloads (found %s)" % leftovers)
        location = s.uninstall_location()
        expect(location == INSTALL_LOCATION,
               "the uninstall entry's InstallLocation is %r (found %r)" % (INSTALL_LOCATION, location))


def expect(cond, what):
    if not cond:
        raise Failure("expected: " + what)
    log("ok: " + what)


# ---- The cases -------------------------------------------------------------

def case_fresh_install(run):
    run.setup(framework_installed=True)
    proc = run.start()
    rwe2e.click_through(run.stage, run.screen, proc, on_step=run.step)
    expect(proc.returncode == 0, "the program ends with code 0")
    run.check_installed()
    expect(not os.path.exists(os.path.join(run.stage.downloads, rwe2e.FRAMEWORK_NAME)),
           "the framework installer is not fetched when the framework is there")


def case_framework_missing(run):
    run.setup(framework_installed=False)
    proc = run.start()
    rwe2e.click_through(run.stage, run.screen, proc, on_step=run.step)
    s = run.stage
    framework = os.path.join(s.downloads, rwe2e.FRAMEWORK_NAME)
    expect(os.path.exists(framework), "the framework installer was downloaded")
    expect(filecmp.cmp(framework, os.path.join(s.www, "downloads", rwe2e.FRAMEWORK_NAME), shallow=False),
           "the downloaded framework installer equals the served file")
    result = {}
    try:
        with open(framework + ".result") as f:
            result = dict(line.strip().split("=", 1) for line in f if "=" in line)
    except OSError:
        pass
    expect(bool(result), "the framework peer ran (its result file exists)")
    release = rwe2e.hive_value(s.machine, rwe2e.NETFX_KEY, "Release") or rwe2e.hive_value(
        s.machine, rwe2e.NETFX_KEY.replace("SOFTWARE\\", "SOFTWARE\\WOW6432Node\\", 1), "Release")
    expect(release == ("dword", 528040), "the framework's release is recorded (found %r)" % (release,))
    run.check_installed()


def case_network_failure(run):
    run.setup(framework_installed=True, limit_rate="1m")
    s = run.stage
    proc = run.start()
    screen = run.screen
    wid = screen.window(rwe2e.OPTIONS_TITLE, 60)
    screen.park_pointer()
    colour = wait_for("the options window to be drawn", lambda: screen.button_colour(wid, "InstallNow"), 30)
    screen.click(wid, "InstallNow")
    frame = screen.window(rwe2e.DOWNLOAD_TITLE, 60)
    screen.park_pointer()

    def part_bytes():
        if not os.path.isdir(s.downloads):
            return 0
        return sum(os.path.getsize(os.path.join(s.downloads, n)) for n in os.listdir(s.downloads)
                   if n.startswith(rwe2e.PRODUCT_NAME + "_"))

    wait_for("a first MiB to arrive", lambda: part_bytes() >= 1024 * 1024, 60)
    run.step("downloading")
    s.kill_host()
    cut_at = part_bytes()
    log("content host stopped after %d bytes" % cut_at)
    expect(cut_at < SMALL_PRODUCT, "the download was cut in its middle")
    wait_for("the network-failure page", lambda: screen.shows_button(frame, "Restartdownload", colour), 60, 0.5)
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
    expect(proc.returncode == 0, "the program ends with code 0 after StartNow")
    run.check_installed()


def case_second_instance(run):
    run.setup(framework_installed=True)
    first = run.start()
    run.screen.window(rwe2e.OPTIONS_TITLE, 60)
    run.step("first-instance")
    started = time.monotonic()
    second = run.start("second.log")
    wait_for("the second instance to end", lambda: second.poll() is not None, 20)
    log("second instance ended after %.1fs" % (time.monotonic() - started))
    expect(second.returncode == 0, "the second instance exits with code 0")
    expect(len(run.screen.windows(rwe2e.OPTIONS_TITLE)) == 1, "only one options window is shown")
    expect(first.poll() is None, "the first instance keeps running")


def case_second_install(run):
    run.setup(framework_installed=True)
    s = run.stage
    proc = run.start()
    rwe2e.click_through(s, run.screen, proc, on_step=run.step)
    run.check_installed()
    downloaded = os.path.join(s.downloads, rwe2e.PRODUCT_NAME)
    first_time = os.stat(downloaded).st_mtime_ns
    second = run.start("second.log")
    rwe2e.click_through(s, run.screen, second, expect_check_dialog=True, on_step=run.step,
                        product_log="second.log")
    expect(second.returncode == 0, "the second run ends with code 0")
    expect(os.stat(downloaded).st_mtime_ns == first_time,
           "the complete earlier download is reused, not fetched again")
    run.check_installed()


CASES = {name[len("case_"):]: fn for name, fn in globals().items() if name.startswith("case_")}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--bin", required=True)
    parser.add_argument("--src", required=True)
    parser.add_argument("--stage", required=True)
    args = parser.parse_args()
    stage = rwe2e.Stage(args.stage, args.bin, args.src)
    missing = stage.missing_pieces(need_program=True, need_download_window=args.case != "second_instance")
    if missing:
        print("SKIPPED: not available yet: " + ", ".join(missing))
        return SKIP
    def out_of_time(*_):
        raise Failure("the case took longer than %ds" % CASE_BUDGET_S)

    signal.signal(signal.SIGALRM, out_of_time)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    signal.alarm(CASE_BUDGET_S)
    with Run(args) as run:
        try:
            CASES[args.case](run)
        except Failure as e:
            if run.xvfb:
                print("screenshot at failure: " + run.screen.shot("failure"))
            print("FAILED: %s\n--- program output ---\n%s" % (e, run.stage.program_log()))
            return 1
    log("passed; screenshots in " + stage.shots)
    return 0


if __name__ == "__main__":
    sys.exit(main())
