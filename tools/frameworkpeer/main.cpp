// rw-framework-peer: a framework installer that speaks the chainer
// protocol from the installer's side.
//
// Started as "PEER /q /verysilent /norestart /pipe SECTION", it opens the
// section the caller created, reads the caller's event name from it, opens
// the event, the "_send" event and the "_mutex" mutex, and then, holding
// the mutex for every access to the section:
//   1. reports its download phase (downloadSoFar 0..255, signalling the
//      event each step), then sets downloadFinished and its result;
//   2. reports its install phase (installSoFar), asking half way the
//      files-in-use question (code 0x1070001 with a list of programs as
//      UTF-16 data) and waiting for the answer on the "_send" event;
//   3. sets hrInstallFinished and installFinished, signals the event, and
//      on success records the framework's release number under
//      HKLM\SOFTWARE\Microsoft\NET Framework Setup\NDP\v4\Full (both
//      registry views, "Release" and "Install"), as the real installer does.
// It writes what happened into a file beside itself named like it plus
// ".result" (key=value lines: pipe, answer, result).
//
// A file beside it named like it plus ".behaviour" (key=value lines)
// changes what it does (for tests):
//   mode=ok|fail|die|overlong   fail: ends with hrInstallFinished =
//                               0x80070643 and records nothing; die: kills
//                               itself half way without finishing;
//                               overlong: the question's data length runs
//                               far past the end of the section
//   step_ms=N      pause between progress steps (default 5)
//   release=N      release number recorded (default 528040)
// Exit codes: 0 done, 1 failed as told, 2 bad command line, 3 the
// section or its objects could not be opened.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileMapping.h"
#include "platform/KnownFolders.h"
#include "platform/NamedEvent.h"
#include "platform/NamedMutex.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/Utf8.h"

namespace fs = std::filesystem;

namespace {

// Offsets in the section, as the protocol lays it out.
constexpr size_t kDownloadFinished = 0, kInstallFinished = 1, kHrDownload = 4, kHrInstall = 8,
                 kDownloadSoFar = 536, kInstallSoFar = 537, kEventName = 538, kMessageCode = 1060,
                 kMessageResponse = 1064, kMessageDataLength = 1068, kMessageData = 1072;
constexpr uint32_t kFilesInUse = 0x1070001;
constexpr uint32_t kFatalInstallError = 0x80070643;

std::map<std::string, std::string> ReadKeyValues(const std::string& strPath) {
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

class CSection {
public:
    CSection(uint8_t* pView, platform::CNamedMutex& mutex) : m_pView(pView), m_mutex(mutex) {}
    template <typename Fn>
    void Locked(Fn fn) {
        m_mutex.Lock(platform::INFINITE);
        fn(m_pView);
        m_mutex.Unlock();
    }
    static void Put32(uint8_t* p, size_t off, uint32_t v) { std::memcpy(p + off, &v, 4); }
    static uint32_t Get32(const uint8_t* p, size_t off) {
        uint32_t v;
        std::memcpy(&v, p + off, 4);
        return v;
    }

private:
    uint8_t* m_pView;
    platform::CNamedMutex& m_mutex;
};

void RecordRelease(uint32_t nRelease) {
    const wchar_t* const kKey = L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full";
    for (platform::E_REG_VIEW view : {platform::E_REG_VIEW_32, platform::E_REG_VIEW_64}) {
        if (auto key = platform::CRegistryKey::Create(platform::E_HKEY_LOCAL_MACHINE, kKey, view)) {
            key->SetDword(L"Release", nRelease);
            key->SetDword(L"Install", 1);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string strSelf =
        platform::ToHostPath(platform::GetExecutablePath()).value_or(std::string());
    const auto behaviour = ReadKeyValues(strSelf + ".behaviour");
    auto setting = [&](const char* key, const std::string& def) {
        auto it = behaviour.find(key);
        return it != behaviour.end() ? it->second : def;
    };
    const std::string mode = setting("mode", "ok");
    const int nStepMs = std::atoi(setting("step_ms", "5").c_str());
    const uint32_t nRelease =
        static_cast<uint32_t>(std::strtoul(setting("release", "528040").c_str(), nullptr, 10));
    std::ofstream result(strSelf + ".result", std::ios::trunc);

    const std::vector<std::string> vecArgs = platform::GetOwnArguments(argc, argv);
    std::string strPipe;
    for (size_t i = 1; i < vecArgs.size(); ++i) {
        if (platform::EqualsNoCase(platform::FromUtf8(vecArgs[i]), L"/pipe") &&
            i + 1 < vecArgs.size())
            strPipe = vecArgs[++i];
    }
    if (strPipe.empty()) {
        result << "error=no /pipe\n";
        return 2;
    }
    result << "pipe=" << strPipe << "\n" << std::flush;

    platform::CFileMapping section;
    if (!section.Open(platform::FromUtf8(strPipe)) || section.GetSize() < kMessageData) {
        result << "error=no section\n";
        return 3;
    }
    uint8_t* pView = static_cast<uint8_t*>(section.GetView());
    // The caller wrote its event name (UTF-16, at most 260 characters).
    std::wstring strEvent;
    for (size_t i = 0; i < 260; ++i) {
        const uint16_t c =
            static_cast<uint16_t>(pView[kEventName + 2 * i] | (pView[kEventName + 2 * i + 1] << 8));
        if (c == 0) break;
        strEvent.push_back(static_cast<wchar_t>(c));
    }
    platform::CNamedEvent event, sendEvent;
    platform::CNamedMutex mutex;
    if (strEvent.empty() || !event.Open(strEvent) || !sendEvent.Open(strEvent + L"_send") ||
        !mutex.Open(strEvent + L"_mutex")) {
        result << "error=no objects\n";
        return 3;
    }
    CSection s(pView, mutex);
    auto pause = [&] { std::this_thread::sleep_for(std::chrono::milliseconds(nStepMs)); };

    for (int n = 0; n <= 255; n += 15) {
        s.Locked([&](uint8_t* p) { p[kDownloadSoFar] = static_cast<uint8_t>(n); });
        event.Set();
        pause();
    }
    s.Locked([&](uint8_t* p) {
        p[kDownloadSoFar] = 255;
        CSection::Put32(p, kHrDownload, 0);
        p[kDownloadFinished] = 1;
    });
    event.Set();

    for (int n = 0; n <= 255; n += 15) {
        if (n == 120) {
            if (mode == "die") {
                result << "died=yes\n" << std::flush;
                platform::KillCurrentProcess(9);
            }
            // Files in use: ask the caller whether the programs may be closed.
            const std::u16string programs = u"Corvanta Reelwright.exe";
            s.Locked([&](uint8_t* p) {
                const uint32_t nLen = static_cast<uint32_t>(programs.size() * 2);
                std::memcpy(p + kMessageData, programs.data(), nLen);
                CSection::Put32(p, kMessageDataLength, mode == "overlong" ? 0xFFFFFF00u : nLen);
                CSection::Put32(p, kMessageResponse, 0);
                CSection::Put32(p, kMessageCode, kFilesInUse);
            });
            event.Set();
            const bool bAnswered = sendEvent.Take(30000) == platform::WAIT_OBJECT_0;
            uint32_t nAnswer = 0, nCode = 0;
            s.Locked([&](uint8_t* p) {
                nAnswer = CSection::Get32(p, kMessageResponse);
                nCode = CSection::Get32(p, kMessageCode);
            });
            result << "answered=" << (bAnswered ? "yes" : "no") << "\nanswer=" << nAnswer
                   << "\ncode_cleared=" << (nCode == 0 ? "yes" : "no") << "\n"
                   << std::flush;
        }
        s.Locked([&](uint8_t* p) { p[kInstallSoFar] = static_cast<uint8_t>(n); });
        event.Set();
        pause();
    }
    const uint32_t hr = mode == "fail" ? kFatalInstallError : 0;
    if (hr == 0) RecordRelease(nRelease);
    s.Locked([&](uint8_t* p) {
        p[kInstallSoFar] = 255;
        CSection::Put32(p, kHrInstall, hr);
        p[kInstallFinished] = 1;
    });
    event.Set();
    char buf[16];
    std::snprintf(buf, sizeof(buf), "0x%08X", hr);
    result << "result=" << buf << "\n";
    return hr == 0 ? 0 : 1;
}
