// Leak checking in the sanitizer build: fontconfig keeps its caches for the life of
// the process by design; what it holds at exit is not a leak of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libpango\nleak:libglib\nleak:libSDL2\nleak:libX11\n";
}

// Thread checking: fontconfig and Pango load fonts on a helper thread of their own
// and synchronise with atomics the checker cannot see in uninstrumented libraries.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:libfontconfig.so\nrace:libpango\nrace:libglib\nrace:libgobject\nrace:libharfbuzz\n"
           "called_from_lib:libfontconfig.so\n";
}
