// Shared helpers of the engine tests: a private machine (home, temporary
// folder, machine folder and skin folder under one temporary folder per test
// process), the transfer back end named by RW_HTTP_TRANSFER (the build's
// default when unset), the content host started by the CTest fixture, the fault
// server's control requests, file contents and their SHA-256.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>

class CFStream;

namespace enginetest {

// Set up once per process (before the first test) by the global environment.
struct _tagMachine {
    std::string strRoot;       // host path of the process's temporary folder
    std::string strHome;       // $HOME: Downloads lives here
    std::string strDownloads;  // host path of <home>/Downloads
    std::string strTemp;       // $TMPDIR
    std::wstring strExeDir;    // Windows path of the folder holding skin_anima\, ends in "\"
};
const _tagMachine& Machine();

// The content host of the CTest fixture; tests that use it are skipped when
// the fixture's state file is missing.
struct _tagContentHost {
    bool bUp = false;
    std::string strUrl;       // https://<loopback host>:<port>
    std::string strFaultUrl;  // the fault server, same certificate
    std::string strCa;        // test CA (host path)
    std::string strOtherCa;   // CA that nobody trusts
    std::string strDocRoot;
    std::string strAccessLog;  // the request log of strUrl's port
    int nWrongNamePort = 0;
    int nUntrustedPort = 0;
};
const _tagContentHost& Host();

// Loads a Config.ini whose [Settings] trust the test CA (or nothing).
void TrustTestCa(bool bTrust);

// Shortens the engine's waits for the suite (range time-out in ms).
void UseShortLimits(long nRangeTimeoutMs = 5000);

// A folder name unique to this test and process, for the document root.
std::string UniqueName();

// Writes nSize pseudo-random bytes to <docroot>/<rel> and returns the host path.
std::string WriteDocFile(const std::string& rel, size_t nSize);
std::string WriteFile(const std::string& hostPath, const std::string& data);
std::string ReadFile(const std::string& hostPath);
std::string Sha256OfFile(const std::string& hostPath);
std::string Sha256(const std::string& data);
bool FileExists(const std::string& hostPath);
long long FileSize(const std::string& hostPath);

// Fault server control: replaces the script of a path (JSON text) and reads
// its request log as JSON text.
bool ScriptFault(const std::string& json);
std::string FaultLog(const std::string& path);

// A loopback port that nobody listens on.
int ClosedPort();

// "https://<loopback host>:<port>", the host named as this target's TLS
// check needs it (see ContentHostClient.h).
std::string LoopbackUrl(int nPort);

// Runs one merge of parts (target -> working file) on stream and waits
// (bounded, failing the test on time-out) for its result.
std::map<std::wstring, std::wstring> MergeAndWait(
    CFStream& stream, const std::multimap<std::wstring, std::wstring>& parts);

// Windows (Z:) form of a host path.
std::wstring WinPath(const std::string& hostPath);

}  // namespace enginetest
