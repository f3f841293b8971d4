#include "app/Compatibility.h"

#include "platform/KnownFolders.h"
#include "platform/Registry.h"

bool MarkCompatibilityAssistant() {
    const auto key = platform::CRegistryKey::Open(
        platform::E_HKEY_CURRENT_USER,
        L"Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Compatibility "
        L"Assistant\\Persisted");
    if (!key) return false;
    // The full path, also when it is longer than a classic path buffer: a cut
    // name would mark some other program.
    const std::wstring strExe = platform::GetExecutablePath();
    if (strExe.empty()) return false;
    return key->SetDword(strExe, 1);
}
