// The gallery window of the tests: the gallery layout in a resource folder of the
// test's own, with a banner image drawn there first.
#pragma once

#include <cairo.h>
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
    fs::copy_file(fs::path(RW_GALLERY_DIR) / "Gallery.xml", dir / "Gallery.xml",
                  fs::copy_options::overwrite_existing);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 650, 176);
    cairo_t* cr = cairo_create(s);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 650, 176);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.16, 0.22, 0.62);
    cairo_pattern_add_color_stop_rgb(p, 0.55, 0.30, 0.27, 0.86);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.62, 0.33, 0.92);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
    // Soft light shapes, like film frames drifting by.
    const double circles[][3] = {{560, 40, 90}, {470, 170, 70}, {620, 150, 50}};
    for (const auto& c : circles) {
        cairo_arc(cr, c[0], c[1], c[2], 0, 6.2832);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.08);
        cairo_fill(cr);
    }
    cairo_set_source_rgba(cr, 1, 1, 1, 0.12);
    cairo_set_line_width(cr, 2);
    for (int i = 0; i < 5; ++i) {
        cairo_rectangle(cr, 430 + i * 40, 60 + (i % 2) * 14, 30, 22);
        cairo_stroke(cr);
    }
    cairo_destroy(cr);
    cairo_surface_write_to_png(s, (dir / "gallery_banner.png").c_str());
    cairo_surface_destroy(s);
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
