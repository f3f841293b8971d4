#pragma once
// CCatalogueFile: a structural check of a compiled gettext catalogue (.mo)
// before the localisation library is let near it. The library trusts the
// offsets inside the file: a truncated or damaged catalogue could make it
// read outside the file, divide by zero or throw while translating. A file
// that passes this check has every table, string and hash slot inside the
// file, every string ended by a zero byte, and a header entry first whose
// plural expression is short and shallow enough for the library's
// recursive parser.
// Pure functions apart from reading the file; any thread.

#include <string>
#include <string_view>

class CCatalogueFile {
public:
    // False when the file cannot be read, is larger than 16 MiB or fails
    // IsSoundImage.
    static bool IsSoundFile(const std::string& strHostPath);

    // The check on the bytes of a catalogue.
    static bool IsSoundImage(std::string_view image);
};
