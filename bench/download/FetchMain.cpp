// rw_fetch <url> <CA file> [<profile folder>]: downloads url into the
// profile's Downloads folder (the given one, else the system's: $HOME on
// Linux) the way the installer does (header request, reuse of a complete earlier file, range
// jobs per processor, merge) and exits 0 when the final file is complete.
// The benchmark's engine peer, and the program the tests kill mid-way.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>

#include "context/InstallPublic.h"
#include "engine/DownloadFile.h"
#include "engine/DownloadPlan.h"
#include "engine/FStream.h"
#include "engine/FileName.h"
#include "engine/RemoteFile.h"
#include "platform/HttpTransfer.h"
#include "platform/KnownFolders.h"
#include "platform/Path.h"
#include "platform/Singleton.h"
#include "platform/Utf8.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: rw_fetch <url> <CA file> [<profile folder>]\n");
        return 2;
    }
    std::string url = argv[1];
    // A skin folder whose configuration trusts the given CA, in the profile.
    fs::path exe = fs::path(std::getenv("HOME") ? std::getenv("HOME") : "/tmp") / "fetch-exe";
    if (argc == 4) {
        const std::wstring strProfile = platform::FromUtf8(argv[3]);
        const std::optional<std::string> strHost = platform::ToHostPath(strProfile);
        if (!strHost) {
            std::fprintf(stderr, "rw_fetch: no such profile folder %s\n", argv[3]);
            return 2;
        }
        platform::SetProfileFolderForTests(strProfile);
        exe = fs::u8path(*strHost) / "fetch-exe";
    }
    fs::create_directories(exe / "skin_anima");
    fs::copy_file(argv[2], exe / "skin_anima" / "ca.pem", fs::copy_options::overwrite_existing);
    std::ofstream(exe / "skin_anima" / "Config.ini") << "[Settings]\ntrust_file=ca.pem\n";
    platform::InitHttpTransfer();
    CInstallPublic* pContext = CSingleton<CInstallPublic>::GetInstance();
    pContext->LoadConfig(platform::ToWindowsPath(exe.string() + "/"));

    auto t0 = Clock::now();
    unsigned nSize = QueryRemoteFile(url);
    std::vector<std::shared_ptr<CDownloadFile>> jobs;
    const std::string strName = FileNameOfUrl(std::string_view(url));
    // As the window does: a complete file of an earlier run is used as it is.
    if (nSize != 0 && !strName.empty() &&
        IsDownloadReusable(pContext->GetDownloadsDir() + platform::FromUtf8(strName), nSize,
                           pContext->GetRemoteFileTime(strName))) {
        std::fprintf(stderr, "rw_fetch: reused the file of an earlier run\n");
        return 0;
    }
    if (nSize == 0 ||
        !CreateRangeJobs(url, platform::FromUtf8(FileNameOfUrl(std::string_view(url))), nSize,
                         jobs)) {
        std::fprintf(stderr, "rw_fetch: %s is not available\n", url.c_str());
        return 1;
    }

    std::mutex mtx;
    std::condition_variable cv;
    size_t nFinished = 0;
    int nError = 0;
    bool bMerged = false;
    std::map<std::wstring, std::wstring> merged;
    for (auto& job : jobs)
        job->SetCallbacks(
            {},
            [&](const std::wstring&) {
                std::lock_guard<std::mutex> lock(mtx);
                ++nFinished;
                cv.notify_all();
            },
            [&](const int& code) {
                std::lock_guard<std::mutex> lock(mtx);
                nError = code;
                cv.notify_all();
            });
    for (auto& job : jobs) job->Start();
    {
        std::unique_lock<std::mutex> lock(mtx);
        cv.wait(lock, [&] { return nFinished == jobs.size() || nError != 0; });
    }
    if (nError != 0) {
        std::fprintf(stderr, "rw_fetch: range job failed with code %d\n", nError);
        return 1;
    }
    auto t1 = Clock::now();
    std::multimap<std::wstring, std::wstring> parts;
    for (auto& job : jobs) parts.emplace(job->GetTargetPath(), job->GetPartPath());
    CFStream stream;
    stream.StartMerge(parts, [&](const std::map<std::wstring, std::wstring>& result) {
        std::lock_guard<std::mutex> lock(mtx);
        merged = result;
        bMerged = true;
        cv.notify_all();
    });
    {
        std::unique_lock<std::mutex> lock(mtx);
        cv.wait(lock, [&] { return bMerged; });
    }
    auto t2 = Clock::now();
    for (auto& job : jobs) job->Stop();
    auto ms = [](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    };
    std::fprintf(stderr, "rw_fetch: %zu ranges, download %.0f ms, merge %.0f ms\n", jobs.size(),
                 ms(t1 - t0), ms(t2 - t1));
    return merged.size() == 1 ? 0 : 1;
}
