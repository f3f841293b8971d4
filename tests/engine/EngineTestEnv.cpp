/*
 * Registers a global gtest environment that runs before any engine test. It picks the HTTP
 * transfer back end and builds a fresh temporary root holding home/Downloads, tmp and
 * exe/skin_anima. It points the profile and temporary folders at that root, reads the content
 * host's state, and writes and loads a Config.ini. After the last test it drops the CInstallPublic
 * singleton, deletes the root and cleans up the transfer layer. The helpers below read the
 * g_machine and g_host that SetUp fills, so they mean something only once it has run.
 */
#include "tests/engine/EngineTestEnv.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "context/InstallPublic.h"
#include "engine/FStream.h"
#include "engine/TransferSettings.h"
#include "platform/HttpTransfer.h"
#include "platform/KnownFolders.h"
#include "platform/Machine.h"
#include "platform/Path.h"
#include "platform/Sha256.h"
#include "platform/Singleton.h"
#include "platform/Utf8.h"
#include "tests/support/ContentHostClient.h"

// Last: the system's macros must not meet the platform headers.
#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace enginetest {
namespace {

// Filled once by CEngineEnvironment::SetUp and handed out read-only through Machine() and Host();
// g_host keeps bUp false and empty fields when no content host state is found.
_tagMachine g_machine;
_tagContentHost g_host;

// This process's id and a random number drawn once, as text: Wine reuses
// small process ids, and the document root outlives a run.
std::string ProcessTag() {
    // The function-local static fixes the tag for the life of the process, so every UniqueName of
    // one run shares it; the random part lies in 0 to 99999.
    static const std::string s_strTag = [] {
#ifdef _WIN32
        const unsigned long nId = GetCurrentProcessId();
#else
        const unsigned long nId = static_cast<unsigned long>(::getpid());
#endif
        return std::to_string(nId) + "-" + std::to_string(std::random_device()() % 100000);
    }();
    return s_strTag;
}

// A new temporary folder of this process (host path), empty on failure.
std::string MakeRoot() {
    std::random_device random;
    // create_directory returns false when the folder already exists, so a name clash just tries
    // another number, up to 100 times. The error code keeps failures from throwing, and the empty
    // result makes SetUp's assertion fail.
    for (int nTry = 0; nTry < 100; ++nTry) {
        const fs::path dir =
            fs::temp_directory_path() / ("rw-engine-test-" + std::to_string(random()));
        std::error_code ec;
        if (fs::create_directory(dir, ec)) return dir.generic_string();
    }
    return {};
}

// The profile (with Downloads), the temporary folder and, on Linux, the
// machine folder of this process: every test process works in its own, so
// that parallel processes and earlier runs leave nothing the engine sees.
// Programs the tests start inherit the temporary folder.
void UseOwnFolders() {
#ifdef _WIN32
    platform::SetProfileFolderForTests(platform::ToWindowsPath(g_machine.strHome));
    const std::wstring strTemp = platform::ToWindowsPath(g_machine.strTemp);
    SetEnvironmentVariableW(L"TMP", strTemp.c_str());
    SetEnvironmentVariableW(L"TEMP", strTemp.c_str());
#else
    ::setenv("HOME", g_machine.strHome.c_str(), 1);
    ::setenv("TMPDIR", g_machine.strTemp.c_str(), 1);
    ::setenv(platform::kMachineDirEnv, (g_machine.strRoot + "/machine").c_str(), 1);
#endif
}

class CEngineEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        platform::InitHttpTransfer();
        // The engine's behaviour tests run on whichever transfer back end
        // RW_HTTP_TRANSFER names (the build's default when unset).
        if (const char* szName = std::getenv("RW_HTTP_TRANSFER"); szName && *szName) {
            ASSERT_TRUE(platform::SelectHttpTransfer(szName))
                << "no transfer back end named " << szName << " in this build";
        }
        std::printf("transfer back end: %s\n", platform::GetHttpTransfer().GetName());
        g_machine.strRoot = MakeRoot();
        ASSERT_FALSE(g_machine.strRoot.empty());
        g_machine.strHome = g_machine.strRoot + "/home";
        g_machine.strDownloads = g_machine.strHome + "/Downloads";
        g_machine.strTemp = g_machine.strRoot + "/tmp";
        fs::create_directories(g_machine.strDownloads);
        fs::create_directories(g_machine.strTemp);
        // TrustTestCa writes Config.ini into exe/skin_anima, and strExeDir below, with its
        // trailing slash, is the folder LoadConfig is given.
        fs::create_directories(g_machine.strRoot + "/exe/skin_anima");
        UseOwnFolders();
        g_machine.strExeDir = platform::ToWindowsPath(g_machine.strRoot + "/exe/");

        auto values = rwtest::ReadContentHostState(RW_CONTENTHOST_STATE);
        // Both URLs must be present, otherwise g_host stays default with bUp false; a missing port
        // reads as 0 through atoi.
        if (!values["RW_CONTENTHOST_URL"].empty() && !values["RW_FAULTSERVER_URL"].empty()) {
            g_host.bUp = true;
            g_host.strUrl = values["RW_CONTENTHOST_URL"];
            g_host.strFaultUrl = values["RW_FAULTSERVER_URL"];
            g_host.strCa = values["RW_CONTENTHOST_CA"];
            g_host.strOtherCa = values["RW_CONTENTHOST_OTHER_CA"];
            g_host.strDocRoot = values["RW_CONTENTHOST_DOCROOT"];
            g_host.strAccessLog = values["RW_CONTENTHOST_ACCESS_LOG"];
            g_host.nWrongNamePort = std::atoi(values["RW_CONTENTHOST_WRONGNAME_PORT"].c_str());
            g_host.nUntrustedPort = std::atoi(values["RW_CONTENTHOST_UNTRUSTED_PORT"].c_str());
        }
        // Writes Config.ini and loads the singleton's configuration, adding the CA only if the
        // host is up.
        TrustTestCa(true);
    }

    void TearDown() override {
        CSingleton<CInstallPublic>::DestroyInstance();
        std::error_code ec;
        fs::remove_all(g_machine.strRoot, ec);
        platform::CleanupHttpTransfer();
    }
};

// gtest takes ownership of the environment; the constant exists only so registration happens
// during static initialization.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new CEngineEnvironment);

// One control request to the fault server; the body of the answer, or
// nothing when it failed.
bool FaultRequest(const std::string& path, const std::string* pPost, std::string& body) {
    // A null pPost sends no body; on failure body is left as it was.
    std::optional<std::string> answer =
        rwtest::FaultControl(g_host.strFaultUrl, g_host.strCa, path, pPost);
    if (answer) body = std::move(*answer);
    return answer.has_value();
}

}  // namespace

const _tagMachine& Machine() { return g_machine; }

const _tagContentHost& Host() { return g_host; }

void TrustTestCa(bool bTrust) {
    std::string skin = g_machine.strRoot + "/exe/skin_anima/";
    std::string settings =
        "[Config]\r\ninstall_software_defaultexe_name=Product.exe\r\n[Settings]\r\n";
    // The CA is copied and named in trust_file only when trust is asked for and a host is up;
    // otherwise the Settings section has no trust_file line.
    if (bTrust && g_host.bUp) {
        fs::copy_file(g_host.strCa, skin + "test-ca.pem", fs::copy_options::overwrite_existing);
        settings += "trust_file=test-ca.pem\r\n";
    }
    WriteFile(skin + "Config.ini", settings);
    // A cached instance would keep the old settings, so it is destroyed and a new one reads the
    // Config.ini just written.
    CSingleton<CInstallPublic>::DestroyInstance();
    CSingleton<CInstallPublic>::GetInstance()->LoadConfig(g_machine.strExeDir);
}

// Only the range timeout comes from the caller; every other limit is set to a fixed short value.
void UseShortLimits(long nRangeTimeoutMs) {
    _tagTransferLimits limits;
    limits.nRangeTimeoutMs = nRangeTimeoutMs;
    limits.nRangeConnectTimeoutMs = 3000;
    limits.nQueryTimeoutMs = 3000;
    limits.nRetryPauseMs = 100;
    limits.nPassPauseMs = 10;
    SetTransferLimits(limits);
}

std::string UniqueName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Outside a running test the name is 'test'. Characters other than letters, digits, '.' and
    // '-' become '_', so ManifestParseTest.SectionsKeysAndDuplicates stays as is before '-' and
    // the process tag are added.
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') c = '_';
    return name + "-" + ProcessTag();
}

std::string WriteDocFile(const std::string& rel, size_t nSize) {
    std::string data(nSize, '\0');
    // Seeded with the hash of rel, so one path gives the same bytes for a given size within a run.
    // Each 64-bit draw fills eight bytes, low byte first; a size of 10 uses two draws, the second
    // for only two bytes.
    std::mt19937_64 rng(std::hash<std::string>{}(rel));
    for (size_t i = 0; i < nSize; i += 8) {
        uint64_t v = rng();
        for (size_t k = 0; k < 8 && i + k < nSize; ++k)
            data[i + k] = static_cast<char>(v >> (8 * k));
    }
    std::string path = g_host.strDocRoot + "/" + rel;
    fs::create_directories(fs::path(path).parent_path());
    return WriteFile(path, data);
}

std::string WriteFile(const std::string& hostPath, const std::string& data) {
    std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    return hostPath;
}

std::string ReadFile(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Sha256(const std::string& data) { return platform::CSha256::Of(data); }

std::string Sha256OfFile(const std::string& hostPath) { return Sha256(ReadFile(hostPath)); }

bool FileExists(const std::string& hostPath) {
    std::error_code ec;
    return fs::exists(fs::u8path(hostPath), ec);
}

long long FileSize(const std::string& hostPath) {
    std::error_code ec;
    const uintmax_t nSize = fs::file_size(fs::u8path(hostPath), ec);
    return ec ? -1 : static_cast<long long>(nSize);
}

bool ScriptFault(const std::string& json) {
    std::string body;
    return FaultRequest("/_ctl/script", &json, body);
}

std::string FaultLog(const std::string& path) {
    std::string body;
    FaultRequest("/_ctl/log?path=" + rwtest::QueryEscape(path), nullptr, body);
    return body;
}

int ClosedPort() { return rwtest::ClosedPort(); }

std::string LoopbackUrl(int nPort) {
    return std::string("https://") + rwtest::LoopbackHost() + ":" + std::to_string(nPort);
}

std::wstring WinPath(const std::string& hostPath) { return platform::ToWindowsPath(hostPath); }

std::map<std::wstring, std::wstring> MergeAndWait(
    CFStream& stream, const std::multimap<std::wstring, std::wstring>& parts) {
    std::mutex mtx;
    std::condition_variable cv;
    bool bDone = false;
    std::map<std::wstring, std::wstring> result;
    stream.StartMerge(parts, [&](const std::map<std::wstring, std::wstring>& r) {
        std::lock_guard<std::mutex> lock(mtx);
        result = r;
        bDone = true;
        cv.notify_all();
    });
    std::unique_lock<std::mutex> lock(mtx);
    // The callback may run on another thread, hence the mutex. The predicate also covers a
    // callback that finished before the wait began, and after 30 seconds the test fails and an
    // empty map is returned.
    EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return bDone; }));
    return result;
}

}  // namespace enginetest
