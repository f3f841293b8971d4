// Leak checking in the AddressSanitizer build: every program of ours links this
// (tests, their helper processes, tools). Only libraries that keep memory for
// the life of the process by design are listed; they hold it until exit and
// free nothing then, so what they still own is not a leak of ours. A leak whose
// stack is ours is fixed, not listed here.
extern "C" const char* __lsan_default_suppressions() {
    return
        // fontconfig's configuration, font set and pattern caches, which Pango
        // fills on first use and nothing tears down.
        "leak:libfontconfig.so\n"
        // The D-Bus connection SDL's X11 video driver opens at start-up and keeps.
        "leak:libdbus-1.so\n";
}
