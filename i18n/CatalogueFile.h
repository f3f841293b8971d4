#pragma once
// CCatalogueFile: a structural check of a compiled gettext catalogue (.mo)
// before CCatalogue reads it. A file that passes has every table, string and
// hash slot inside the file, every string ended by a zero byte, and a header
// entry first whose plural expression is short and shallow (nothing reads it
// recursively, but a deep one marks a file that is no catalogue of ours).
// Pure functions apart from reading the file (a Windows path, as every path
// of the program); any thread.

#include <string>
#include <string_view>

class CCatalogueFile {
public:
    // False when the file cannot be read, is larger than 16 MiB or fails
    // IsSoundImage.
    static bool IsSoundFile(const std::wstring& strPath);
    // The same check; the file's bytes in image when it passes, else an
    // empty image and false.
    static bool ReadSoundFile(const std::wstring& strPath, std::string& image);

    // The check on the bytes of a catalogue.
    static bool IsSoundImage(std::string_view image);
};
