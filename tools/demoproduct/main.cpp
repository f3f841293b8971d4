// rw-demo-setup: the demo product installer.
//
// Started with the product installer's command line
//   /progress="FILE" /VERYSILENT /LOG="FILE" /NORESTART /DIR="FOLDER"
//   /LANG=xx agreeImprove=N [/installnet]
// (Windows paths, mapped through the machine folder named by
// RW_MACHINE_DIR), it writes its percent into the progress file in steps
// up to 100, creates the installation folder, puts the demo product
// executable into it, writes its log, and records the uninstall entry with
// "InstallLocation" in the registry, as the real installer does.
//
// The same file is the demo product: started under the product's name (or
// with --product) it announces itself, appends what it sees to
// "product-starts.txt" beside itself (one line per start, "cwd=" and the
// working folder) and ends; with --stay it runs until it is killed.
//
// A text file beside the installer, named like it plus ".behaviour", with
// key=value lines, changes what it does (for tests):
//   mode=ok|fail|stall|stop-early  fail: ends with exit_code (default 1) at fail_at percent,
//                                  installs nothing; stall: stops writing
//                                  at stall_at and sleeps until killed;
//                                  stop-early: installs, but ends at
//                                  stop_at without ever writing 100
//   step_ms=N      pause between progress steps (default 40)
//   exe_name=NAME  name of the product executable (default
//                  "Corvanta Reelwright.exe", as the skin's Config.ini says)
//   fail_at / stall_at / stop_at = percent (defaults 40 / 50 / 60)
//   no_mkdir=1     does not create the installation folder itself
//   exit_code=N    the code of mode=fail (1 to 255)
// Exit codes: 0 installed, 1 (or exit_code) failed as told, 2 bad command line, 3 the
// installation could not be written.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/KnownFolders.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/Utf8.h"

namespace fs = std::filesystem;

namespace {

const wchar_t* const kUninstallKey =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{CV-39B9213B-B182-41FB-B149-"
    L"CD1016372F9C}_is1";

struct _tagOptions {
    std::wstring strProgress, strLog, strDir, strLang;
    int nAgree = -1;
    bool bInstallNet = false, bVerySilent = false, bNoRestart = false;
};

std::map<std::string, std::string> ReadBehaviour(const std::string& strPath) {
    std::map<std::string, std::string> out;
    std::ifstream in(strPath);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t eq = line.find('=');
        if (eq != std::string::npos && eq > 0) out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return out;
}

bool StartsWithNoCase(const std::string& s, const char* prefix) {
    const size_t n = std::strlen(prefix);
    return s.size() >= n &&
           platform::EqualsNoCase(platform::FromUtf8(s.substr(0, n)), platform::FromUtf8(prefix));
}

bool EqualsNoCase(const std::string& s, const char* text) {
    return platform::EqualsNoCase(platform::FromUtf8(s), platform::FromUtf8(text));
}

bool ParseOptions(const std::vector<std::string>& vecArgs, _tagOptions& o) {
    for (size_t i = 1; i < vecArgs.size(); ++i) {
        const std::string& a = vecArgs[i];
        auto after = [&](const char* p) { return platform::FromUtf8(a.substr(std::strlen(p))); };
        if (StartsWithNoCase(a, "/progress="))
            o.strProgress = after("/progress=");
        else if (StartsWithNoCase(a, "/LOG="))
            o.strLog = after("/LOG=");
        else if (StartsWithNoCase(a, "/DIR="))
            o.strDir = after("/DIR=");
        else if (StartsWithNoCase(a, "/LANG="))
            o.strLang = after("/LANG=");
        else if (StartsWithNoCase(a, "agreeImprove="))
            o.nAgree = std::atoi(a.c_str() + std::strlen("agreeImprove="));
        else if (EqualsNoCase(a, "/installnet"))
            o.bInstallNet = true;
        else if (EqualsNoCase(a, "/VERYSILENT"))
            o.bVerySilent = true;
        else if (EqualsNoCase(a, "/NORESTART"))
            o.bNoRestart = true;
        else
            return false;
    }
    return !o.strProgress.empty() && !o.strDir.empty();
}

// Rewrites the progress file in place, as the real installer does.
void WriteProgress(const std::string& strHost, int nPercent) {
    std::ofstream out(strHost, std::ios::binary | std::ios::trunc);
    out << nPercent << "\r\n";
}

// Appends the working folder the product was started in to the record
// beside the executable, for tests that check how it was started.
void RecordStart(const std::string& strSelf) {
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    std::ofstream out(fs::path(strSelf).parent_path() / "product-starts.txt",
                      std::ios::binary | std::ios::app);
    out << "cwd=" << (ec ? std::string() : cwd.string()) << "\n";
}

int RunProduct(const std::string& strSelf, bool bStay) {
    RecordStart(strSelf);
    std::printf("Corvanta Reelwright (demo product) is running.\n");
    std::fflush(stdout);
    while (bStay) std::this_thread::sleep_for(std::chrono::seconds(1));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> vecArgs = platform::GetOwnArguments(argc, argv);
    const std::string strSelf =
        platform::ToHostPath(platform::GetExecutablePath()).value_or(std::string());
    const std::map<std::string, std::string> behaviour = ReadBehaviour(strSelf + ".behaviour");
    auto setting = [&](const char* key, const std::string& def) {
        auto it = behaviour.find(key);
        return it != behaviour.end() ? it->second : def;
    };
    const std::string strExeName = setting("exe_name", "Corvanta Reelwright.exe");
    for (size_t i = 1; i < vecArgs.size(); ++i) {
        if (vecArgs[i] == "--product" || vecArgs[i] == "--stay") {
            return RunProduct(strSelf, vecArgs[i] == "--stay" ||
                                           (i + 1 < vecArgs.size() && vecArgs[i + 1] == "--stay"));
        }
    }
    if (fs::path(strSelf).filename() == strExeName) return RunProduct(strSelf, false);

    _tagOptions o;
    if (!ParseOptions(vecArgs, o)) {
        std::fprintf(stderr, "rw-demo-setup: unexpected command line\n");
        return 2;
    }
    const auto progress = platform::ToHostPath(o.strProgress);
    const auto dir = platform::ToHostPath(o.strDir);
    if (!progress || !dir) {
        std::fprintf(stderr, "rw-demo-setup: a path does not map\n");
        return 2;
    }
    const std::string mode = setting("mode", "ok");
    const int nStepMs = std::atoi(setting("step_ms", "40").c_str());
    const int nFailAt = std::atoi(setting("fail_at", "40").c_str());
    const int nStallAt = std::atoi(setting("stall_at", "50").c_str());
    const int nStopAt = std::atoi(setting("stop_at", "60").c_str());

    std::error_code ec;
    // no_mkdir=1: rely on the caller to have made the folder (for tests).
    if (setting("no_mkdir", "0") != "1") fs::create_directories(*dir, ec);
    std::string strLog = "Corvanta Reelwright demo setup\n";
    strLog += "Language: " + platform::ToUtf8(o.strLang) + "\n";
    strLog += "agreeImprove: " + std::to_string(o.nAgree) + "\n";
    strLog += std::string("installnet: ") + (o.bInstallNet ? "yes" : "no") + "\n";
    strLog += "Folder: " + platform::ToUtf8(o.strDir) + "\n";
    for (size_t i = 1; i < vecArgs.size(); ++i) strLog += "Argument: " + vecArgs[i] + "\n";

    for (int nPercent = 0; nPercent <= 100; nPercent += 10) {
        if (mode == "fail" && nPercent >= nFailAt) {
            WriteProgress(*progress, nPercent);
            std::fprintf(stderr, "rw-demo-setup: failing at %d%% as told\n", nPercent);
            const int nCode = std::atoi(setting("exit_code", "1").c_str());
            return nCode >= 1 && nCode <= 255 ? nCode : 1;
        }
        if (mode == "stall" && nPercent >= nStallAt) {
            WriteProgress(*progress, nPercent);
            for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        if (nPercent == 50) {
            // Half way: the files go into place.
            const fs::path target = fs::path(*dir) / strExeName;
            fs::remove(target, ec);
            if (!fs::copy_file(strSelf, target, ec)) {
                std::fprintf(stderr, "rw-demo-setup: cannot write %s: %s\n",
                             target.string().c_str(), ec.message().c_str());
                return 3;
            }
            fs::permissions(target,
                            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec,
                            ec);
            strLog += "Installed: " + target.string() + "\n";
            std::wstring strLocation = o.strDir;
            if (strLocation.back() != L'\\') strLocation += L'\\';
            auto key =
                platform::CRegistryKey::Create(platform::E_HKEY_LOCAL_MACHINE, kUninstallKey);
            if (!key || !key->SetString(L"InstallLocation", strLocation) ||
                !key->SetString(L"DisplayName", L"Corvanta Reelwright")) {
                std::fprintf(stderr, "rw-demo-setup: cannot write the uninstall entry\n");
                return 3;
            }
            strLog += "Uninstall entry written\n";
        }
        if (mode == "stop-early" && nPercent >= nStopAt) break;
        WriteProgress(*progress, nPercent);
        std::this_thread::sleep_for(std::chrono::milliseconds(nStepMs));
    }
    // Like the real installer, it tidies up for a moment after 100 %.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (!o.strLog.empty()) {
        if (auto log = platform::ToHostPath(o.strLog)) {
            std::ofstream out(*log, std::ios::binary | std::ios::app);
            out << strLog << "Done\n";
        }
    }
    return 0;
}
