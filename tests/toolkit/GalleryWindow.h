// The gallery window of the tests: the gallery layout and its banner picture (a
// diagonal three-colour gradient with soft light shapes, kept as a file so that both
// targets show the same pixels) in a resource folder of the test's own.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "TestWindow.h"

namespace rwtest {

// Makes a resource folder with the gallery layout and its banner; returns its path.
inline std::filesystem::path MakeGalleryFolder(const std::string& strTag) {
    namespace fs = std::filesystem;
    fs::path dir =
        fs::temp_directory_path() / ("rw_gallery_" + strTag + "_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const char* pName : {"Gallery.xml", "gallery_banner.png"})
        fs::copy_file(fs::path(RW_GALLERY_DIR) / pName, dir / pName,
                      fs::copy_options::overwrite_existing);
    return dir;
}

// The names of the gallery's controls, each of which must show.
inline const std::vector<const wchar_t*>& GalleryControlNames() {
    static const std::vector<const wchar_t*> names{
        L"banner",    L"minbtn",   L"closebtn", L"headline",    L"pathedit",   L"browsebtn",
        L"langcombo", L"opt64",    L"opt32",    L"chkshortcut", L"chklicense", L"eulalink",
        L"cjktext",   L"progress", L"laterbtn", L"installbtn"};
    return names;
}

}  // namespace rwtest
