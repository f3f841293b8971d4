// The installation context: the one shared record of the installer.
//
// It holds the user's choices from the install-options window, the values of
// skin_anima\Config.ini, facts found on the machine and in the update-check
// manifest, and the decisions that windows and dialogs hand back. The program
// uses the CSingleton instance; a separate CInstallPublicPtr holds the
// single-instance guard.
//
// Threads: the accessors take no lock. The flow keeps writers and readers apart
// (choices are final before the work threads read them; the manifest step's
// results are read after it reported its end). The one field filled lazily from
// several threads, the temporary folder, is filled under its own mutex.
// Nothing here throws; failures fall back to the documented defaults.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "platform/FileMapping.h"
#include "platform/SystemInfo.h"

// A screen point (x, y). Code that has the window system's POINT passes it as
// {pt.x, pt.y}.
struct _tagPoint {
    int32_t x = 0;
    int32_t y = 0;
};

class CInstallPublic {
public:
    CInstallPublic();
    virtual ~CInstallPublic();

    CInstallPublic(const CInstallPublic&) = delete;
    CInstallPublic& operator=(const CInstallPublic&) = delete;

    // ---- Decisions of windows and dialogs ----------------------------------
    // 0 closed without a choice, 1 proceed / confirmed, 2 cancelled.
    int GetResult() const { return m_nResult; }
    void SetResult(int nResult) { m_nResult = nResult; }
    // Download window stage: 1 while a download runs, 3 on a failure page.
    int GetStage() const { return m_nStage; }
    void SetStage(int nStage) { m_nStage = nStage; }
    // Options window's top-left corner when the user started the installation.
    _tagPoint GetWindowOrigin() const { return m_ptWindowOrigin; }
    void SetWindowOrigin(const _tagPoint& pt) { m_ptWindowOrigin = pt; }

    // ---- Folders and choices -----------------------------------------------
    std::wstring GetDefaultInstallDir() const { return m_strDefaultInstallDir; }
    std::wstring& GetInstallDir() { return m_strInstallDir; }
    void SetInstallDir(const std::wstring& strDir) { m_strInstallDir = strDir; }
    bool GetAgreeImprove() const { return m_bAgreeImprove; }
    void SetAgreeImprove(bool bAgree) { m_bAgreeImprove = bAgree; }
    std::wstring& GetLanguage() { return m_strLanguage; }
    void SetLanguage(const std::wstring& strLanguage) { m_strLanguage = strLanguage; }

    // ---- Facts from the content host ---------------------------------------
    // Server modification time (seconds since 1970) of a downloaded file, by
    // file name; 0 when the name was never stored. The wide form looks up the
    // UTF-8 form of the name.
    int64_t GetRemoteFileTime(const std::wstring& strName) const;
    int64_t GetRemoteFileTime(const std::string& strName) const;
    void SetRemoteFileTime(const std::string& strName, int64_t nTime);
    std::wstring GetManualDownloadUrl() const { return m_strManualDownloadUrl; }
    void SetManualDownloadUrl(const std::wstring& strUrl) { m_strManualDownloadUrl = strUrl; }

    // ---- Values of the [Config] section of Config.ini ----------------------
    std::wstring GetDefaultDirName() const { return m_strDefaultDirName; }
    std::wstring GetDefaultExeName() const { return m_strDefaultExeName; }
    std::wstring GetLicenseUrl() const { return m_strLicenseUrl; }
    std::wstring GetPrivacyUrl() const { return m_strPrivacyUrl; }
    std::wstring GetInstallerName() const { return m_strInstallerName; }
    std::wstring GetNetFrameName() const { return m_strNetFrameName; }
    std::wstring GetEditionQuery() const { return m_strEditionQuery; }
    std::wstring GetLangQuery() const { return m_strLangQuery; }
    std::wstring GetVersionQuery() const { return m_strVersionQuery; }
    std::wstring GetConfigPath() const { return m_strConfigPath; }
    // True when "install_netframe", read as a C runtime reads a decimal integer
    // (leading blanks and a sign allowed, stops at the first other character,
    // no digits read as 0), equals 1: the .NET Framework step is switched off.
    bool IsNetFrameFlagSet() const;
    // Runner entry for a downloaded file: the entry named after the
    // file, else the entry "exe", else an empty string. Exact, case-sensitive.
    std::wstring GetRunnerSpec(const std::wstring& strKey) const;

    // ---- Values of the [Settings] section of Config.ini --------------------
    // Full https address of the update-check manifest (UTF-8); empty when the
    // setting is missing, which makes the manifest fetch fail.
    std::string GetManifestUrl() const { return m_strManifestUrl; }
    // Host of the maker's privacy page for a UI language: "ja" the Japanese
    // site, "de" the German site, any other language the main site.
    std::wstring GetPrivacyHost(const std::wstring& strLanguage) const;
    // The privacy page address for a language, ending in "?cv_lang=", ready
    // for the language and the query parts to be appended. Empty when the
    // host setting for that language is missing.
    std::wstring GetPrivacyPageUrl(const std::wstring& strLanguage) const;
    // Full path of the extra trusted-root file (PEM) in the skin folder, used
    // for TLS to the content host and for installer signatures on top of the
    // system store. Empty when the setting is missing or empty, or when no
    // such file is there at load time.
    std::wstring GetTrustFile() const { return m_strTrustFile; }

    // ---- Configuration load (Config.ini) -----------------------------------
    // Reads <strExeFolder>skin_anima\Config.ini (the folder ends in "\"), fills
    // the configuration fields and then the folders. Always true; a missing or
    // unreadable file leaves the fields at their initial values.
    bool LoadConfig(std::wstring strExeFolder);
    // Fills the installation folder and the default installation folder from
    // the Program Files folder ("C:\Program Files" on any 64-bit system).
    void InitProgramFilesDir();
    // Applies a [Config] section as the profile reader returns it: entries
    // "key=value", each ended by a zero, the list ended by an empty entry.
    // Reading stops at nCount characters whatever the buffer holds.
    void ApplyConfigSection(const wchar_t* pSection, size_t nCount);

    // ---- System probes -----------------------------------------------------
    bool Is64BitSystem();
    // "free" on a 64-bit system, "free-x86" otherwise.
    std::wstring GetEdition();
    uint32_t GetProcessorCount();
    // Fills *pInfo with the machine's native system information; a null pointer
    // is left alone.
    void QueryNativeSystemInfo(platform::_tagSystemInfo* pInfo);
    // Temporary folder ending in "\", asked once and then remembered; the
    // Downloads folder when the system gives none. Safe on any thread.
    std::wstring& GetTempDir();
    // <profile>\Downloads\, created when missing; "c:\" without a profile.
    std::wstring GetDownloadsDir();
    // Whether the product's uninstall entry holds "InstallLocation", in the
    // 32-bit view (asked first) and in the native view.
    bool FindPreviousInstallWow64();
    bool FindPreviousInstallNative();

    // ---- Single-instance guard ---------------------------------------------
    // True when another process holds the named mapping. Otherwise this object
    // creates it, keeps it until destruction and returns false. When the
    // mapping can be neither opened nor created, false: run unguarded.
    bool IsAlreadyRunning(const std::wstring& strName);

private:
    bool FindPreviousInstall(const std::wstring& strKeyPath, bool bWow64Probe);
    void ReleaseGuard();
    void ApplySettings(const std::wstring& strConfigPath);

    int32_t m_nResult = 0;
    int32_t m_nStage = 1;
    _tagPoint m_ptWindowOrigin{0, 0};
    std::wstring m_strDefaultInstallDir;
    std::wstring m_strInstallDir = L"C:\\Program Files(x86)";
    std::map<std::string, int64_t> m_mapRemoteFileTime;
    std::map<std::wstring, std::wstring> m_mapConfigExtra;
    bool m_bAgreeImprove = false;  // consent is given, never assumed
    std::wstring m_strLanguage = L"en";
    std::wstring m_strDefaultDirName;
    std::wstring m_strDefaultExeName;
    std::wstring m_strLicenseUrl;
    std::wstring m_strPrivacyUrl;
    std::wstring m_strManualDownloadUrl;
    std::wstring m_strInstallNetFrame;
    std::wstring m_strConfigPath;
    std::wstring m_strTempDir;  // guarded by m_mtxTempDir until filled
    std::wstring m_strInstallerName;
    std::wstring m_strNetFrameName;
    std::wstring m_strEditionQuery;
    std::wstring m_strLangQuery;
    std::wstring m_strVersionQuery;
    void* m_pSharedView = nullptr;            // set only when this object created it
    platform::CFileMapping m_hSharedMapping;  // the guard's handle, open or created

    // Settings of our own deployment ([Settings] of Config.ini).
    std::string m_strManifestUrl;
    std::wstring m_strPrivacyHostJa;
    std::wstring m_strPrivacyHostDe;
    std::wstring m_strPrivacyHostMain;
    std::wstring m_strTrustFile;

    std::mutex m_mtxTempDir;
};
