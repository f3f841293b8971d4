/*
 * Maps the class name of a runner entry to a creator function. Create splits the entry and looks
 * up the class. The creator then builds the runner with the installer path and progress file in
 * the constructor's order.
 */
#include "installers/OLInteractFactory.h"

#include "installers/CInnosetupOLInteract.h"
#include "installers/ConfigOLInteract.h"

namespace {

// Each creator passes its arguments in the runner constructor's order: installer first, then
// progress file.
template <typename T>
IOLInteract* CreateRunner(const std::wstring& strInstaller, const std::wstring& strProgressFile,
                          const std::wstring& strDisplayName, const RunnerProgressFn& fnProgress) {
    return new T(strInstaller, strProgressFile, strDisplayName, fnProgress);
}

}  // namespace

COLInteractFactory::COLInteractFactory() {
    // Keys are compared case-sensitively, so an entry must match these names exactly.
    m_mapCreators[L"CConfigOLInteract"] = &CreateRunner<CConfigOLInteract>;
    m_mapCreators[L"CCInnosetupOLInteract"] = &CreateRunner<CCInnosetupOLInteract>;
}

void COLInteractFactory::SplitSpec(const std::wstring& strSpec, std::wstring& strClass,
                                   std::wstring& strDisplayName) {
    const size_t comma = strSpec.find(L',');
    // ",Name" keeps all of itself as the class name, which matches no creator. "A,b,c" gives class
    // "A" and display name "b,c".
    if (comma == std::wstring::npos || comma == 0) {
        strClass = strSpec;
        strDisplayName.clear();
        return;
    }
    strClass = strSpec.substr(0, comma);
    strDisplayName = strSpec.substr(comma + 1);
}

IOLInteract* COLInteractFactory::Create(const std::wstring& strSpec,
                                        const std::wstring& strProgressFile,
                                        const std::wstring& strInstaller,
                                        const RunnerProgressFn& fnProgress) const {
    std::wstring strClass, strDisplayName;
    SplitSpec(strSpec, strClass, strDisplayName);
    const auto it = m_mapCreators.find(strClass);
    // An empty entry gives an empty class name, which is never registered.
    if (it == m_mapCreators.end()) return nullptr;
    return it->second(strInstaller, strProgressFile, strDisplayName, fnProgress);
}
