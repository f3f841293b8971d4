// File names taken from paths and URLs. Pure functions, any thread.
//
// The name is the text after the last separator ("\" or "/" for a path, "/"
// for a URL), up to the end or to the first "?" or "&"; a URL's query and
// fragment are removed before its path is looked at. A URL's name also
// decides where a download is stored, so FileNameOfUrl gives an empty name
// when the name could leave the Downloads folder or cannot be a file name:
// empty, only dots, containing "\" or ":", or too long to take the engine's
// working-file suffix within 255 characters (more than 245).
// Callers treat an empty name like an unavailable file.
#pragma once

#include <string>
#include <string_view>

std::wstring FileNameOfPath(std::wstring_view strPath);
std::wstring FileNameOfUrl(std::wstring_view strUrl);
std::string FileNameOfUrl(std::string_view strUrl);
