// Leak checking in the sanitizer build: fontconfig keeps its caches for the life of
// the process by design; what it holds at exit is not a leak of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libpango\nleak:libglib\nleak:libSDL2\nleak:libX11\n";
}
