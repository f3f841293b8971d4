// Process-wide settings of the installer, made once by the entry on the main
// thread before the first window and undone after the last one.
//
// InitProcessEnvironment: the transfer layer's global set-up, the configuration
// load into the installation context (which creates the context), and the DPI
// mode (skipped where the system offers no DPI library, as on Linux).
// ReleaseProcessEnvironment: the orchestrator ends its threads, then the
// part-file merger and the orchestrator are released, then COM and the transfer
// layer shut down and the context is released last.
// COM: on Windows the system's, for the calling thread; on Linux it does not
// exist, and initialising it is recorded and always succeeds, so the entry
// keeps the order of its steps.
#pragma once

void InitProcessEnvironment();
void ReleaseProcessEnvironment();

// The DPI step of InitProcessEnvironment: asks the system's DPI library for the
// unaware mode; skipped where the library or its function is missing.
void SetDpiUnaware();

// Initialises COM for the calling thread (single-threaded apartment); true on
// success. Every call, successful or not, is matched by UninitializeCom in
// ReleaseProcessEnvironment.
bool InitializeCom();
void UninitializeCom();
// Whether COM is initialised on this thread now.
bool IsComInitialized();
