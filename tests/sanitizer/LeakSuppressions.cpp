// Leak checking in the AddressSanitizer build: every program of ours links this
// (tests, their helper processes, tools). Only libraries that keep caches for
// the life of the process by design are listed; they hold them until exit and
// free nothing then, so what they still own is not a leak of ours. A leak whose
// stack is ours is fixed, not listed here.
extern "C" const char* __lsan_default_suppressions()
{
    return
        // fontconfig's configuration, font set and pattern caches.
        "leak:libfontconfig.so\n"
        // Pango's font maps, font and shaping caches (per thread, never torn down).
        "leak:libpango\n"
        // GLib's and GObject's type system, quarks and slices.
        "leak:libglib\n"
        // SDL's video and event subsystem state kept by the X11 driver.
        "leak:libSDL2\n"
        // Xlib's per-display caches (Xrm database, locale).
        "leak:libX11\n";
}
