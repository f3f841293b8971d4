#pragma once
// CLanguageManager: the UI language of the installer.
//
// Every text the installer shows is keyed by its English wording. Translate
// turns a key into the chosen language through the gettext catalogues of the
// skin folder: for language code c the catalogue is
//   <catalogue folder>\<c>\LC_MESSAGES\<c>.mo
// (for a code with a country, such as zh_CN, the folder of the bare language
// is tried second). A key without a translation, a language without a
// catalogue and an unreadable catalogue all give the English key back.
//
// The manager also reads the language list "Language.ini" of the skin folder
// and reports the language of the user's account.
//
// One instance per process: CSingleton<CLanguageManager> (platform/Singleton.h).
//
// Threads: made for the UI thread, where the windows call it. SetLocale
// replaces this manager's catalogue (the process's C++ locale is left
// alone); Translate and the language queries take the current one under a
// lock, so a Translate on another thread sees either the old or the new
// language, never a mix. The language list must not be loaded while another
// thread reads it.
// Failures never throw: they leave the list unchanged or the texts English.

#include <map>
#include <memory>
#include <mutex>
#include <string>

class CCatalogue;

class CLanguageManager {
public:
    CLanguageManager();

    // Reads "<executable folder>\skin_anima\Language.ini" into the language
    // list. A missing or unreadable file leaves the list as it is.
    void LoadLanguageList();

    // The same for a Language.ini at the given Windows path.
    //
    // File format: UTF-8 with CR LF line ends. The first line is ignored (the
    // place of a section header or a byte-order mark). Each further line is
    //   display name=code[=extra]
    // An empty line ends the list, and a last line without CR LF is not read.
    // Lines without "=", with an empty display name, or whose name or code is
    // not valid UTF-8 are skipped. A display name that is already listed keeps
    // its first code, so loading a file twice changes nothing.
    // The file may hold up to 64 KiB; a larger file is refused as a whole.
    void LoadLanguageList(const std::wstring& strIniPath);

    // Display name -> language code, ordered by display name.
    const std::map<std::wstring, std::wstring>& GetLanguageList() const;

    // Code -> third field, for the lines that have one.
    const std::map<std::wstring, std::wstring>& GetLanguageExtra() const;

    // The bare ISO 639 code of the user's language ("de", "ja"), or an empty
    // string when the system names none.
    std::string GetUserLanguageCode() const;

    // The listed code that stands for a user's language code: the code itself
    // when the list has it, else the listed code of the same language with a
    // country (the account's bare "zh" is the list's "zh_CN"), the first such
    // code by display name when there are several; empty when the language is
    // not listed.
    std::string ListedCodeFor(const std::string& strUserCode) const;

    // Makes strCode (UTF-8, such as "de" or "zh_CN") the UI language, with the
    // catalogues under strCatalogueFolder (a Windows path). An empty code
    // keeps the current language. A code that is not of the form "ll" or
    // "ll_CC" (letters only), a folder without that language's catalogue, or
    // a damaged catalogue file all give English texts.
    void SetLocale(const std::string& strCode, const std::wstring& strCatalogueFolder);

    // The text of a key in the current language; the key itself when there is
    // no translation.
    std::wstring Translate(const std::wstring& strKey) const;
    std::string TranslateUtf8(const std::string& strKey) const;

    // The bare language of the current UI locale ("de", "ja"); "en" before
    // any SetLocale and for a code that named no locale.
    std::string GetCurrentLanguage() const;
    // The country of the current UI locale ("CN" for zh_CN); empty when the
    // code named none, before any SetLocale and for a code that named no
    // locale.
    std::string GetCurrentCountry() const;
    // True once a SetLocale has chosen a language.
    bool HasLocale() const;

private:
    void ParseLanguageList(const std::string& strText);

    std::map<std::wstring, std::wstring> m_mapLanguages;
    std::map<std::wstring, std::wstring> m_mapLanguageExtra;
    mutable std::mutex m_mtxLocale;                  // guards the four fields below
    std::shared_ptr<const CCatalogue> m_pCatalogue;  // nullptr: English texts
    std::string m_strLanguage = "en";
    std::string m_strCountry;
    bool m_bHasLocale = false;
};
