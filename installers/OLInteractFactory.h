// COLInteractFactory: makes installer runners from their text
// entry "ClassName[,Display name]" (from the skin configuration).
// Two classes are registered: "CConfigOLInteract" (the product installer)
// and "CCInnosetupOLInteract" (the chained framework installer).
//
// One instance, CSingleton<COLInteractFactory>; Create may be called from
// any thread (the map is filled by the constructor and only read after).
// The caller owns the runner that Create returns.
#pragma once

#include <boost/function.hpp>
#include <map>
#include <string>

#include "installers/OLInteract.h"

class COLInteractFactory {
public:
    // installer path, progress-file path, display name, progress callback.
    using CreatorFn = boost::function<IOLInteract*(const std::wstring&, const std::wstring&,
                                                   const std::wstring&, const RunnerProgressFn&)>;

    COLInteractFactory();

    // A new runner for the entry, or null when its class name is
    // not registered (or the entry is empty). Note the order: the
    // progress file comes before the installer here.
    IOLInteract* Create(const std::wstring& strSpec, const std::wstring& strProgressFile,
                        const std::wstring& strInstaller, const RunnerProgressFn& fnProgress) const;

    // Splits a runner entry at its first comma into class name and display
    // name; without a comma, or with the comma first, all of it is the class
    // name and the display name is empty.
    static void SplitSpec(const std::wstring& strSpec, std::wstring& strClass,
                          std::wstring& strDisplayName);

private:
    std::map<std::wstring, CreatorFn> m_mapCreators;
};
