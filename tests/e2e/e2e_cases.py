"""End-to-end runs of the built installer under Xvfb, clicked with real X
input (xdotool), against nginx over TLS with signed installers.

    e2e_cases.py CASE --bin BUILD/bin --src SOURCE --stage FOLDER [--shots FOLDER]

Each case works in its own stage folder (machine folder, profile, temporary
folder, content host on free ports, its own Xvfb display) and ends every
process it started. Exit code 0 passed, 1 failed, 77 skipped (a piece is not
built or installed yet; the message names it). Screenshots of each step stay
in FOLDER/shots, or in the folder --shots names.
"""

import argparse
import filecmp
import os
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "e2e"))
import rwe2e  # noqa: E402
from rwe2e import Failure, log, wait_for  # noqa: E402

SKIP = 77


class Skipped(Exception):
    """What a case needs cannot be made on this machine; the message says what."""
# Below CTest's time-out, so that a case that hangs still stops its nginx,
# Xvfb and program (nginx runs as a daemon that CTest would not end).
CASE_BUDGET_S = 330
# Small enough to stay fast, large enough to be cut in its middle when the
# host is slowed to 1 MiB/s.
SMALL_PRODUCT = 6 * 1024 * 1024
INSTALL_LOCATION = "C:\\Program Files\\Corvanta Reelwright\\"


class Run:
    """One case: the stage, the display and what was started."""

    def __init__(self, args, lang="en", scale=1):
        self.stage = rwe2e.Stage(args.stage, args.bin, args.src, lang=lang, shots=args.shots)
        # The desktop's scale: above 1, Xft.dpi in the display's resources says so.
        self.scale = scale
        self.xvfb = None
        self.wm = None
        self.procs = []
        self.cleanups = []

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        for proc in self.procs:
            rwe2e.stop_process(proc)
        for cleanup in reversed(self.cleanups):
            cleanup()
        if self.wm:
            self.wm.stop()
        if self.xvfb:
            self.xvfb.stop()
        self.stage.stop_host()

    def setup(self, framework_installed=True, limit_rate=None, faults=False, window_manager=False):
        """faults: the manifest comes from the scriptable fault server;
        window_manager: openbox runs on the display."""
        s = self.stage
        s.fresh()
        self.product = s.make_packages(SMALL_PRODUCT)
        s.start_host(limit_rate=limit_rate, faults=faults)
        s.write_manifest()
        s.prepare_app(manifest_url=s.fault_url() if faults else None)
        if framework_installed:
            rwe2e.write_netfx_release(s.machine, 528040)
        # A screen that holds the windows at the scale (a 2x options window
        # with its custom area open is 1300 x 1280).
        self.xvfb = rwe2e.Xvfb() if self.scale == 1 else rwe2e.Xvfb("2880x1800x24")
        if self.scale != 1:
            self.xvfb.load_resources("Xft.dpi: %d\n" % round(96 * self.scale))
        if window_manager:
            self.wm = rwe2e.WindowManager(self.xvfb.display)
        self.screen = rwe2e.Screen(s, self.xvfb.display, self.scale)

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

    # What the window system tells of a window; the Windows program under
    # Wine is checked by its own rules (wine_cases.py).
    def expect_named_window(self, wid, what):
        """The window's title is a translated one that names the product
        (never a class or role name), and the window carries the program's
        class and icon in several sizes."""
        screen = self.screen
        title = screen.title(wid) or ""
        expect("Corvanta Reelwright" in title, "the %s's title names the product (%r)" % (what, title))
        wm_class = screen.prop(wid, "WM_CLASS") or ""
        expect(wm_class == '"%s", "Reelwright-setup"' % rwe2e.PROGRAM_INSTANCE,
               "the %s's WM_CLASS is the program's instance and class (%s)" % (what, wm_class))
        sizes = screen.icon_sizes(wid)
        expect((16, 16) in sizes and (32, 32) in sizes and (128, 128) in sizes,
               "the %s carries the application icon in several sizes (%s)" % (what, sizes))
        return title

    def expect_dialog_of(self, dlg, owner, role):
        """The dialog belongs to its window, is typed as a dialog and is modal."""
        props = self.screen.props(dlg)
        expect(props.get("transient_for") == str(owner), "the dialog \"%s\" belongs to its window (%s)" % (role, props))
        expect("_NET_WM_WINDOW_TYPE_DIALOG" in props.get("type", "").split(), "the window \"%s\" is typed as a dialog" % role)
        expect("_NET_WM_STATE_MODAL" in props.get("state", "").split(), "the dialog \"%s\" is modal" % role)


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
    wid = screen.window(rwe2e.OPTIONS_WINDOW, 60)
    screen.park_pointer()
    colour = wait_for("the options window to be drawn", lambda: screen.button_colour(wid, "InstallNow"), 30)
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


def tiny_downloads(run):
    """Makes the Downloads folder too small for the download: a 1 MiB tmpfs
    when this user may mount one (undone when the run ends), else a folder
    this user cannot write. Returns a function that gives the folder room
    again; None when neither can be made here."""
    s = run.stage
    if os.geteuid() == 0:
        r = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m,mode=0755", "tmpfs", s.downloads],
                           capture_output=True, text=True)
        if r.returncode != 0:
            log("note: no tmpfs here (%s)" % r.stderr.strip())
            return None
        run.cleanups.append(lambda: subprocess.run(["umount", "-l", s.downloads], capture_output=True))
        return lambda: subprocess.run(["mount", "-o", "remount,size=64m", s.downloads], check=True)
    os.chmod(s.downloads, 0o555)
    run.cleanups.append(lambda: os.chmod(s.downloads, 0o755))
    return lambda: os.chmod(s.downloads, 0o755)


def case_disk_failure(run):
    """A Downloads folder that cannot take the download ends on the disk
    message with Retry (not the network's), and Retry downloads once the
    folder has room."""
    run.setup(framework_installed=True)
    s = run.stage
    give_room = tiny_downloads(run)
    if give_room is None:
        raise Skipped("neither a small tmpfs nor an unwritable folder can be made here")
    proc = run.start()
    screen = run.screen
    wid, colour = open_options(run, proc)
    screen.click(wid, "InstallNow")
    frame = screen.window(rwe2e.DOWNLOAD_WINDOW, 60)
    screen.park_pointer()
    wait_for("the failure page", lambda: screen.shows_button(frame, "Restartdownload", colour), 60, 0.5)
    time.sleep(0.5)
    run.step("disk-failure-page")
    expect(proc.poll() is None, "the program is still running on the failure page")
    program_log = s.program_log()
    expect("disk" in program_log and ("No space left" in program_log or "Permission denied" in program_log),
           "the program's log says the disk failed")
    give_room()
    screen.click(frame, "Restartdownload")
    wait_for("the complete page", lambda: proc.poll() is None and screen.shows_button(frame, "StartNow", colour),
             180, 0.5)
    run.step("complete-page")
    screen.click(frame, "StartNow")
    wait_for("the program to end", lambda: proc.poll() is not None, 30)
    run.check_installed()


def case_second_instance(run):
    run.setup(framework_installed=True)
    first = run.start()
    run.screen.window(rwe2e.OPTIONS_WINDOW, 60)
    run.step("first-instance")
    started = time.monotonic()
    second = run.start("second.log")
    wait_for("the second instance to end", lambda: second.poll() is not None, 20)
    log("second instance ended after %.1fs" % (time.monotonic() - started))
    expect(second.returncode == 0, "the second instance exits with code 0")
    expect(len(run.screen.windows(rwe2e.OPTIONS_WINDOW)) == 1, "only one options window is shown")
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


# ---- Close requests and ends ------------------------------------------------

def expect_clean_end(run, proc, what, log_name="program.log", timeout=30):
    """The program ends by itself within timeout, with code 0 and without a
    report of a sanitizer build."""
    wait_for("the program to end " + what, lambda: proc.poll() is not None, timeout)
    expect(proc.returncode == 0, "the program ends with code 0 " + what)
    text = run.stage.program_log(log_name)
    for mark in ("AddressSanitizer", "LeakSanitizer", "ThreadSanitizer", "runtime error:"):
        expect(mark not in text, "no sanitizer report (%s) %s" % (mark, what))


def part_bytes(stage):
    # The working file is preallocated; its record says what is stored.
    return rwe2e.stored_bytes(stage.downloads, rwe2e.PRODUCT_NAME)


def expect_no_download(stage):
    names = [n for n in os.listdir(stage.downloads) if not n.endswith(".behaviour")]
    expect(not names, "a manifest answered after the close started no download (found %s)" % names)


def case_close_during_manifest(run):
    """The download window closed while its manifest request runs: the answer
    comes after the window has gone, the program still ends at once and
    cleanly, and the late answer starts nothing."""
    run.setup(faults=True, window_manager=True)
    s = run.stage
    s.script_fault(rwe2e.MANIFEST_PATH, get=[{"delay": 2}])
    proc = run.start()
    wid, colour = open_options(run, proc)
    run.screen.click(wid, "InstallNow")
    frame = run.screen.window(rwe2e.DOWNLOAD_WINDOW, 60)
    wait_for("the manifest request", lambda: s.fault_requests(rwe2e.MANIFEST_PATH) >= 1, 30)
    run.screen.key(frame, "alt+F4", "the download window")
    expect_clean_end(run, proc, "after a close during the manifest request")
    expect_no_download(s)


def case_close_during_refetch(run):
    """The first manifest request fails; "Retry" asks again after half a
    second, and the window is closed while that second request runs."""
    run.setup(faults=True, window_manager=True)
    s = run.stage
    s.script_fault(rwe2e.MANIFEST_PATH, get=[{"status": 404}, {"delay": 2}])
    proc = run.start()
    wid, colour = open_options(run, proc)
    run.screen.click(wid, "InstallNow")
    frame = run.screen.window(rwe2e.DOWNLOAD_WINDOW, 60)
    wait_for("the network-failure page", lambda: run.screen.shows_button(frame, "Restartdownload", colour),
             60, 0.5)
    run.step("network-failure-page")
    run.screen.click(frame, "Restartdownload")
    wait_for("the second manifest request", lambda: s.fault_requests(rwe2e.MANIFEST_PATH) >= 2, 30)
    run.screen.key(frame, "alt+F4", "the download window")
    expect_clean_end(run, proc, "after a close during the repeated manifest request")
    expect_no_download(s)


def case_terminate(run):
    """SIGTERM (what a logout or a service manager sends) ends the program at
    once: over the options window's open quit dialog, and in the middle of a
    download, whose part files stay for a later run."""
    run.setup(limit_rate="1m")
    s = run.stage
    screen = run.screen
    proc = run.start()
    wid, colour = open_options(run, proc)
    screen.click(wid, "closebtn")
    dialog_over(run, wid, rwe2e.QUIT_DIALOG, "quit-dialog")
    os.kill(proc.pid, signal.SIGTERM)
    expect_clean_end(run, proc, "on SIGTERM over the quit dialog", timeout=15)

    proc = run.start("second.log")
    wid, colour = open_options(run, proc)
    screen.click(wid, "InstallNow")
    screen.window(rwe2e.DOWNLOAD_WINDOW, 60)
    wait_for("a first MiB to arrive", lambda: part_bytes(s) >= 1024 * 1024, 60)
    os.kill(proc.pid, signal.SIGTERM)
    expect_clean_end(run, proc, "on SIGTERM while downloading", "second.log", timeout=15)
    kept = part_bytes(s)
    expect(0 < kept < SMALL_PRODUCT, "the part files stay for a later run (%d bytes)" % kept)
    expect(not os.path.exists(os.path.join(s.downloads, rwe2e.PRODUCT_NAME)), "no final file")


def case_window_manager_close(run):
    """Under a real window manager, Alt+F4 closes like each window's close
    button, and a dialog dismissed with Alt+F4 answers "no": the options
    window asks and stays, and the complete page asks and stays."""
    run.setup(window_manager=True)
    screen = run.screen
    proc = run.start()
    wid, colour = open_options(run, proc)
    screen.key(wid, "alt+F4", "the options window")
    dlg = dialog_over(run, wid, rwe2e.QUIT_DIALOG, "quit-dialog-from-alt-f4")
    screen.key(dlg, "alt+F4", "the quit dialog")
    screen.wait_gone(rwe2e.QUIT_DIALOG)
    expect(proc.poll() is None and screen.windows(rwe2e.OPTIONS_WINDOW),
           "the options window stays after the dismissed quit dialog")

    screen.click(wid, "InstallNow")
    frame = screen.window(rwe2e.DOWNLOAD_WINDOW, 60)
    screen.park_pointer()
    wait_for("the complete page", lambda: proc.poll() is None and screen.shows_button(frame, "StartNow", colour),
             300, 0.5)
    run.step("complete-page")
    screen.key(frame, "alt+F4", "the complete page")
    dlg = dialog_over(run, frame, rwe2e.CLOSE_DIALOG, "close-dialog-from-alt-f4")
    screen.key(dlg, "alt+F4", "the close dialog")
    screen.wait_gone(rwe2e.CLOSE_DIALOG)
    expect(proc.poll() is None and screen.windows(rwe2e.DOWNLOAD_WINDOW),
           "the download window stays after the dismissed close dialog")

    # Its own close button asks again, and "Quit" ends the program.
    screen.click(frame, "closebtn", layout="DownloadUI.xml")
    dlg = screen.window(rwe2e.CLOSE_DIALOG, 30)
    screen.park_pointer()
    time.sleep(0.3)
    screen.click(dlg, "Quitbtn", layout="CloseUI.xml")
    expect_clean_end(run, proc, "after Quit in the close dialog")


# ---- Dragging, owned dialogs -------------------------------------------------

def drag(run, wid, x, y, dx, dy, what):
    """Presses at client point (x, y), moves the pointer by (dx, dy) and
    releases, with real X input; the window's origin must move by exactly
    the drag distance."""
    screen = run.screen
    ox, oy = screen.origin(wid)
    screen.xdotool("mousemove", "--sync", ox + x, oy + y)
    screen.xdotool("mousedown", "1")
    # The first step shows that the window follows (moved by the window
    # manager or by the program); it is repeated, one pixel apart, until it
    # does, since a manager follows only the moves after it took the drag.
    nudge = [0]

    def follows():
        nudge[0] ^= 1
        screen.xdotool("mousemove", "--sync", ox + x + dx // 4 + nudge[0], oy + y + dy // 4)
        return screen.origin(wid) != (ox, oy)

    wait_for("the window to start following the drag on " + what, follows, 10, 0.05)
    for i in range(2, 5):
        screen.xdotool("mousemove", "--sync", ox + x + dx * i // 4, oy + y + dy * i // 4)
    wait_for("the window to follow the drag on " + what,
             lambda: screen.origin(wid) == (ox + dx, oy + dy), 10, 0.05)
    screen.xdotool("mouseup", "1")
    expect(screen.origin(wid) == (ox + dx, oy + dy), "dragging %s moves the window by (%d, %d)" % (what, dx, dy))


def drags(run):
    """Every area that is not a control drags its window: the options
    window's header and white area, a dialog's body, the download window's
    header and its complete page. Controls keep their clicks."""
    screen = run.screen
    proc = run.start()
    wid, colour = open_options(run, proc)
    drag(run, wid, 120, 60, -90, -60, "the options window's header")
    drag(run, wid, 40, 310, 70, 45, "the options window's white area")
    screen.click(wid, "closebtn")
    dlg = dialog_over(run, wid, rwe2e.QUIT_DIALOG, "quit-dialog")
    drag(run, dlg, 40, 200, 60, -40, "the quit dialog's body")
    screen.click(dlg, "Cancelbtn", "QuitUI.xml")
    screen.wait_gone(rwe2e.QUIT_DIALOG)
    screen.click(wid, "InstallNow")
    frame = screen.window(rwe2e.DOWNLOAD_WINDOW, 60)
    screen.park_pointer()
    drag(run, frame, 40, 20, 50, 30, "the download window's header")
    wait_for("the complete page", lambda: proc.poll() is None and screen.shows_button(frame, "StartNow", colour),
             300, 0.5)
    drag(run, frame, 60, 470, -80, -50, "the complete page")
    run.step("complete-page-dragged")
    screen.click(frame, "StartNow")
    expect_clean_end(run, proc, "after Start Now on the dragged window")


def case_drag(run):
    run.setup()
    drags(run)


def case_drag_window_manager(run):
    run.setup(window_manager=True)
    drags(run)


def expect_on_top(run, dlg, owner, what):
    """The dialog lies above its owner in the screen's stacking order and has
    the keyboard focus."""
    screen = run.screen

    def on_top():
        ids = [w for w, _ in screen.stacking()]
        return dlg in ids and owner in ids and ids.index(dlg) > ids.index(owner) and screen.focus() == dlg

    wait_for("the dialog above its owner with the focus " + what, on_top, 10, 0.1)
    log("ok: the dialog lies above its owner and has the focus " + what)


def wait_custom_area_drawn(screen, wid):
    """The window's new size is known to the program only once it has drawn
    the grown part: a click sent earlier (a slow build) falls outside the
    window it knows. The grown part's bottom shows the body's background,
    the same colour as the body above the custom area."""
    bottom, body = screen.to_screen(wid, 20, 630), screen.to_screen(wid, 20, 400)
    wait_for("the custom area to be drawn", lambda: screen.pixel(*bottom) == screen.pixel(*body), 10, 0.1)


def click_owner(run, owner, dlg, name, layout=None):
    """Clicks a control of the owner while the dialog is open: the owner
    ignores it and the dialog stays (or comes back) on top."""
    run.screen.click(owner, name, layout)
    expect_on_top(run, dlg, owner, "after a click on the owner's " + name)


def case_dialog_ownership(run):
    """Under a window manager each dialog belongs to its window: the quit,
    folder and close dialogs are owned (transient), typed as dialogs and
    modal; a click on the owner leaves the dialog on top with the focus and
    does nothing in the owner; Escape answers "no"."""
    run.setup(window_manager=True)
    screen = run.screen
    proc = run.start()
    wid, colour = open_options(run, proc)
    screen.click(wid, "closebtn")
    dlg = dialog_over(run, wid, rwe2e.QUIT_DIALOG, "quit-dialog")
    expect_on_top(run, dlg, wid, "when it opens")
    click_owner(run, wid, dlg, "CustomInstall")
    run.step("quit-dialog-after-owner-click")
    screen.key(dlg, "Escape", "the quit dialog")
    screen.wait_gone(rwe2e.QUIT_DIALOG)
    expect(proc.poll() is None and screen.geometry(wid)[3] == 520,
           "Escape keeps the options window, which ignored the click (its custom area stays closed)")

    screen.click(wid, "CustomInstall")
    wait_for("the custom area to open", lambda: screen.geometry(wid)[3] == 640, 10)
    wait_custom_area_drawn(screen, wid)
    screen.click(wid, "filepathbtn")
    browser = dialog_over(run, wid, rwe2e.FOLDER_BROWSER, "folder-browser")
    expect_on_top(run, browser, wid, "when it opens")
    click_owner(run, wid, browser, "CustomInstall")
    screen.key(browser, "Escape", "the folder browser")
    screen.wait_gone(rwe2e.FOLDER_BROWSER)
    expect(screen.geometry(wid)[3] == 640, "the owner ignored the click while the folder browser was open")

    screen.click(wid, "InstallNow")
    frame = screen.window(rwe2e.DOWNLOAD_WINDOW, 60)
    screen.park_pointer()
    wait_for("the complete page", lambda: proc.poll() is None and screen.shows_button(frame, "StartNow", colour),
             300, 0.5)
    screen.key(frame, "alt+F4", "the complete page")
    dlg = dialog_over(run, frame, rwe2e.CLOSE_DIALOG, "close-dialog")
    expect_on_top(run, dlg, frame, "when it opens")
    click_owner(run, frame, dlg, "StartNow")
    screen.key(dlg, "Escape", "the close dialog")
    screen.wait_gone(rwe2e.CLOSE_DIALOG)
    expect(proc.poll() is None and screen.windows(rwe2e.DOWNLOAD_WINDOW),
           "Escape keeps the download window, which ignored the click on Start Now")


def case_keyboard(run):
    """The whole flow by keyboard alone, under a window manager: each window
    starts with the focus on its main button, so Enter installs and Enter
    starts the product; Escape answers "no" in the quit and close dialogs;
    the focus ring shows once the keyboard moves the focus."""
    run.setup(window_manager=True)
    screen = run.screen
    proc = run.start()
    wid, colour = open_options(run, proc)
    screen.key(wid, "alt+F4", "the options window")
    dlg = dialog_over(run, wid, rwe2e.QUIT_DIALOG, "quit-dialog-by-keyboard")
    screen.key(dlg, "Escape", "the quit dialog")
    screen.wait_gone(rwe2e.QUIT_DIALOG)
    expect(proc.poll() is None and screen.windows(rwe2e.OPTIONS_WINDOW), "Escape in the quit dialog answers no")
    # Tab and Shift+Tab bring the focus back to "Install Now", now with its ring.
    before = screen.signature(wid, INSTALL_NOW_EDGE, 6)
    screen.key(wid, "Tab shift+Tab", "the options window")
    wait_for("the focus ring on Install Now", lambda: screen.signature(wid, INSTALL_NOW_EDGE, 6) != before, 10, 0.2)
    run.step("options-focus-ring")
    screen.key(wid, "Return", "the options window")
    frame = screen.window(rwe2e.DOWNLOAD_WINDOW, 60)
    screen.park_pointer()
    wait_for("the complete page", lambda: proc.poll() is None and screen.shows_button(frame, "StartNow", colour),
             300, 0.5)
    screen.key(frame, "alt+F4", "the complete page")
    dlg = dialog_over(run, frame, rwe2e.CLOSE_DIALOG, "close-dialog-by-keyboard")
    screen.key(dlg, "Escape", "the close dialog")
    screen.wait_gone(rwe2e.CLOSE_DIALOG)
    expect(proc.poll() is None and screen.windows(rwe2e.DOWNLOAD_WINDOW), "Escape in the close dialog keeps the window")
    screen.key(frame, "Return", "the complete page")
    expect_clean_end(run, proc, "after Enter on the complete page")
    run.check_installed()


# ---- The screenshot tour ---------------------------------------------------

# Client rectangles that tell pages apart by their pictures: the slideshow
# while it runs, and the icon above the texts of the failure pages.
SLIDE_AREA = (0, 40, 650, 400)
# The band just inside the left edge of "Install Now" (a 200 x 44 button at
# (225, 252)), where its focus ring runs.
INSTALL_NOW_EDGE = (226, 256, 232, 292)
PAGE_ART = (290, 60, 360, 125)
# The demo installer's pace on the installing page: 11 steps of 0.4 s.
SLOW_INSTALL = "mode=ok\nstep_ms=400\n"


def wait_stable(what, read, differs_from=None, timeout=30, settle=0.4):
    """The value of read() once two reads settle apart agree (and differ
    from differs_from when given): a picture whose transition is over."""
    state = {"last": None}

    def settled():
        value = read()
        last, state["last"] = state["last"], value
        return value if value == last and value != differs_from else None

    return wait_for(what, settled, timeout, settle)


def open_options(run, proc):
    """Waits for the options window to be drawn; returns it and the colour
    of its primary button."""
    screen = run.screen
    wid = screen.window(rwe2e.OPTIONS_WINDOW, 60)
    screen.park_pointer()
    colour = wait_for("the options window to be drawn", lambda: screen.button_colour(wid, "InstallNow"), 30)
    time.sleep(0.5)
    colour = screen.button_colour(wid, "InstallNow") or colour
    expect(proc.poll() is None, "the options window is shown")
    return wid, colour


def dialog_over(run, owner, role, name):
    """Waits for the dialog of a role over owner, checks its title, class and
    icon, and saves both; returns the dialog."""
    screen = run.screen
    dlg = wait_for("the dialog \"%s\"" % role, lambda: (screen.windows(role) or [None])[0], 30)
    run.expect_named_window(dlg, role)
    screen.park_pointer()
    time.sleep(0.5)
    log("screenshot " + screen.shot(name, [owner, dlg]))
    run.expect_dialog_of(dlg, owner, role)
    return dlg


def install_past_check_dialog(run, proc, shot_name=None):
    """Options window -> "Install Now" -> installation-check dialog (saved
    as shot_name when given) -> "Yes" -> the download window."""
    screen = run.screen
    wid, colour = open_options(run, proc)
    screen.click(wid, "InstallNow")
    dlg = dialog_over(run, wid, rwe2e.INSTALL_CHECK_DIALOG, shot_name) if shot_name else \
        screen.window(rwe2e.INSTALL_CHECK_DIALOG, 30)
    screen.click(dlg, "Quitbtn")
    frame = screen.window(rwe2e.DOWNLOAD_WINDOW, 60)
    screen.park_pointer()
    return frame, colour


def tour(run):
    """Every window, page and dialog of the program in one language, one
    picture each, in three runs of the program: a fresh install (options
    window and its dialogs, downloading, installing, complete page and its
    close dialog), a second install while the content host is down
    (installation-check dialog, network-failure page) and one whose
    installer fails (installation-failure page)."""
    s = run.stage
    # 6 MiB at 256 KiB/s: the download (24 s) outlasts the slideshow's first
    # change (8 s) with room to spare.
    run.setup(framework_installed=True, limit_rate="256k", window_manager=True)
    screen = run.screen
    s.write_behaviour(SLOW_INSTALL)
    # A few folders on drive C, as a machine has, for the folder browser.
    for name in ("Program Files\\Common Files", "Program Files\\Corvanta", "Program Files (x86)", "Users", "Windows"):
        os.makedirs(os.path.join(s.machine, "drive_c", *name.split("\\")), exist_ok=True)

    # The first run: the options window and its dialogs.
    proc = run.start()
    wid, colour = open_options(run, proc)
    expect(screen.size(wid) == (650, 520), "the options window opens collapsed (%s x %s)" % screen.size(wid))
    options_title = run.expect_named_window(wid, "options window")
    if s.lang != "en":
        expect(options_title != "Corvanta Reelwright Setup", "the options window's title is translated")
    run.step("options")
    origin = screen.origin(wid)
    screen.click(wid, "CustomInstall")
    wait_for("the custom area to open", lambda: screen.size(wid)[1] == 640, 10)
    # The display parks a shaped window aside while it takes its new size and
    # shape (longer for the larger windows of a 2x desktop): the window must
    # come back where it was.
    try:
        wait_for("the options window at its place", lambda: screen.origin(wid) == origin, 5, 0.1)
    except Failure:
        pass
    expect(screen.origin(wid) == origin, "the options window grows where it is (at %s, found %s)"
           % (origin, screen.origin(wid)))
    screen.park_pointer()
    time.sleep(0.5)
    run.step("options-custom")
    screen.click(wid, "filepathbtn")
    browser = dialog_over(run, wid, rwe2e.FOLDER_BROWSER, "folder-browser")
    screen.click_at(browser, *rwe2e.FOLDER_BROWSER_CANCEL, what="Cancel")
    screen.wait_gone(rwe2e.FOLDER_BROWSER)
    # The language list opens inside the window, over what lies above or
    # below the combo.
    around_combo = (136, 224, 376, 636)
    closed = screen.signature(wid, around_combo, 6)
    screen.click(wid, "Languagecombo")
    wait_for("the language list to open", lambda: screen.signature(wid, around_combo, 6) != closed, 10, 0.2)
    screen.park_pointer()
    time.sleep(0.3)
    run.step("language-list")
    screen.click(wid, "Languagecombo")
    screen.park_pointer()
    wait_for("the language list to close", lambda: screen.signature(wid, around_combo, 6) == closed, 10, 0.2)
    screen.click(wid, "closebtn")
    quit_dialog = dialog_over(run, wid, rwe2e.QUIT_DIALOG, "quit-dialog")
    screen.click(quit_dialog, "Cancelbtn", "QuitUI.xml")
    screen.wait_gone(rwe2e.QUIT_DIALOG)
    expect(proc.poll() is None and screen.windows(rwe2e.OPTIONS_WINDOW), "\"No\" keeps the options window")

    # The download window: downloading (two slides), installing, complete.
    screen.click(wid, "InstallNow")
    frame = screen.window(rwe2e.DOWNLOAD_WINDOW, 60)
    screen.park_pointer()
    product = os.path.join(s.downloads, rwe2e.PRODUCT_NAME)

    def downloading():
        # The ranges are written in place into the preallocated working file.
        return not os.path.exists(product) and os.path.exists(product + ".rwpart")

    wait_for("the download to start", downloading, 30, 0.2)
    first_slide = wait_stable("the first slide", lambda: screen.signature(frame, SLIDE_AREA))
    expect(downloading(), "the first slide shows while the installer downloads")
    run.step("downloading")
    second_slide = wait_stable("the next slide", lambda: screen.signature(frame, SLIDE_AREA), first_slide, 30)
    run.step("downloading-next-slide")
    expect(downloading() and second_slide != first_slide, "the next slide shows while the installer downloads")
    wait_for("the installer to run", lambda: os.path.exists(product), 60, 0.2)
    time.sleep(1.5)
    run.step("installing")
    expect(proc.poll() is None and not screen.shows_button(frame, "StartNow", colour),
           "the installing page shows while the installer runs")
    wait_for("the complete page", lambda: screen.shows_button(frame, "StartNow", colour), 60, 0.5)
    time.sleep(0.5)
    run.step("complete")
    screen.click(frame, "closebtn", "DownloadUI.xml")
    close_dialog = dialog_over(run, frame, rwe2e.CLOSE_DIALOG, "close-dialog")
    # Its own close button keeps the window ("Later On" starts the product
    # and ends, "Close" just ends).
    screen.click(close_dialog, "closebtn", "CloseUI.xml")
    screen.wait_gone(rwe2e.CLOSE_DIALOG)
    expect(proc.poll() is None and screen.shows_button(frame, "StartNow", colour),
           "the dialog's close button keeps the complete page")
    screen.click(frame, "StartNow")
    wait_for("the program to end after StartNow", lambda: proc.poll() is not None, 30)
    expect(os.path.exists(s.installed_exe()), "the product is installed")

    # The second run, with the content host down: the installation-check
    # dialog, then the network-failure page when the manifest does not come.
    s.kill_host()
    proc = run.start("second.log")
    frame, colour = install_past_check_dialog(run, proc, "installation-check-dialog")
    wait_for("the network-failure page", lambda: screen.shows_button(frame, "Restartdownload", colour), 30, 0.5)
    time.sleep(0.5)
    offline_art = screen.signature(frame, PAGE_ART)
    run.step("network-failure")
    screen.click(frame, "closebtn", "DownloadUI.xml")
    wait_for("the program to end after Close", lambda: proc.poll() is not None, 30)

    # The third run, with the host back and an installer that fails with an
    # exit code of its own. The outcome is judged by the product's
    # executable, so the earlier installation's folder goes first (its
    # uninstall entry stays).
    s.restart_host()
    s.write_behaviour("mode=fail\nexit_code=5\n")
    shutil.rmtree(os.path.dirname(s.installed_exe()))
    proc = run.start("third.log")
    frame, colour = install_past_check_dialog(run, proc)
    run.expect_named_window(frame, "download window")
    wait_for("the installation-failure page", lambda: proc.poll() is None and screen.signature(
        frame, PAGE_ART) != offline_art and screen.shows_button(frame, "RestartInstall", colour), 60, 0.5)
    time.sleep(0.5)
    run.step("installation-failure")
    expect("ended with exit code 5" in s.program_log("third.log"), "the program's log has the exit code")
    # Retry installs again from the downloaded installer, which now works.
    installer = os.path.join(s.downloads, rwe2e.PRODUCT_NAME)
    written = os.stat(installer).st_mtime_ns
    s.write_behaviour(SLOW_INSTALL)
    screen.click(frame, "RestartInstall")
    wait_for("the complete page after Retry", lambda: proc.poll() is None and
             screen.shows_button(frame, "StartNow", colour), 120, 0.5)
    time.sleep(0.5)
    run.step("complete-after-retry")
    expect(os.stat(installer).st_mtime_ns == written, "Retry installs without downloading again")
    expect(os.path.exists(s.installed_exe()), "the product is installed after Retry")
    screen.click(frame, "StartNow")
    wait_for("the program to end after StartNow", lambda: proc.poll() is not None, 30)


def case_high_dpi(run):
    """A desktop at 192 dpi (Xft.dpi in the X resources, as xrdb loads it):
    the windows open at twice their layout size, and a click where a button
    shows at that size presses it; the whole flow runs clicked at 2x."""
    run.scale = 2
    run.setup(framework_installed=True, window_manager=True)
    screen = run.screen
    proc = run.start()
    wid, colour = open_options(run, proc)
    geometry = screen.geometry(wid)
    expect(geometry[2:] == (1300, 1040), "the options window is 1300 x 1040 at 2x (found %d x %d)" % geometry[2:])
    screen.click(wid, "InstallNow")
    frame = screen.window(rwe2e.DOWNLOAD_WINDOW, 60)
    expect(screen.geometry(frame)[2:] == (1300, 1040), "a click on Install Now at its 2x place opens the "
           "download window, 1300 x 1040")
    screen.wait_gone(rwe2e.OPTIONS_WINDOW)
    wait_for("the complete page", lambda: proc.poll() is None and
             screen.shows_button(frame, "StartNow", colour), 120, 0.5)
    screen.click(frame, "StartNow")
    wait_for("the program to end after StartNow", lambda: proc.poll() is not None, 30)
    expect(proc.returncode == 0, "the program ends with code 0")
    run.check_installed()


CASES = {name[len("case_"):]: fn for name, fn in globals().items() if name.startswith("case_")}
# The screenshot tour in every language, at 1x and at 2x: "screenshot_tour_fr",
# "screenshot_tour_fr_2x".
TOUR_LANGUAGES = ("en", "de", "fr", "es", "it", "ja", "zh_CN")
TOUR_PREFIX = "screenshot_tour_"
for _lang in TOUR_LANGUAGES:
    CASES[TOUR_PREFIX + _lang] = tour
    CASES[TOUR_PREFIX + _lang + "_2x"] = tour


def language_and_scale(case):
    """The language and the scale a case runs in."""
    if not case.startswith(TOUR_PREFIX):
        return "en", 1
    rest = case[len(TOUR_PREFIX):]
    return (rest[:-3], 2) if rest.endswith("_2x") else (rest, 1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--bin", required=True)
    parser.add_argument("--src", required=True)
    parser.add_argument("--stage", required=True)
    parser.add_argument("--shots", help="folder of the screenshots (default: STAGE/shots)")
    args = parser.parse_args()
    stage = rwe2e.Stage(args.stage, args.bin, args.src, shots=args.shots)
    missing = stage.missing_pieces(need_program=True)
    if args.case in ("close_during_manifest", "close_during_refetch", "window_manager_close",
                     "drag_window_manager", "dialog_ownership", "keyboard", "high_dpi") or \
            args.case.startswith("screenshot_tour_"):
        missing += [cmd for cmd in ("openbox", "xprop") if not shutil.which(cmd)]
    lang, scale = language_and_scale(args.case)
    if scale != 1 or args.case == "high_dpi":
        missing += [cmd for cmd in ("xrdb",) if not shutil.which(cmd)]
    if missing:
        print("SKIPPED: not available yet: " + ", ".join(missing))
        return SKIP
    def out_of_time(*_):
        raise Failure("the case took longer than %ds" % CASE_BUDGET_S)

    signal.signal(signal.SIGALRM, out_of_time)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    signal.alarm(CASE_BUDGET_S)
    with Run(args, lang, scale) as run:
        try:
            CASES[args.case](run)
        except Skipped as e:
            print("SKIPPED: " + str(e))
            return SKIP
        except Failure as e:
            if run.xvfb:
                print("screenshot at failure: " + run.screen.shot("failure"))
            print("FAILED: %s\n--- program output ---\n%s" % (e, run.stage.program_log()))
            return 1
    log("passed; screenshots in " + stage.shots)
    return 0


if __name__ == "__main__":
    sys.exit(main())
