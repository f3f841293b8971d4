// Checks the rendered skin pictures: every picture the program or a layout
// names exists at the size its window needs, none came out blank, window
// backgrounds and slides are opaque, and each control state really differs
// from the normal state (a state style that failed to apply gives a copy).
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct SPicture {
    int nWidth = 0;
    int nHeight = 0;
    std::vector<uint32_t> vecPixels;  // premultiplied ARGB, row by row
};

// Loads a PNG; false when the file is missing or not a PNG.
bool LoadPicture(const fs::path& path, SPicture& out) {
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create_from_png(path.c_str()), &cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return false;
    cairo_surface_flush(surface.get());
    out.nWidth = cairo_image_surface_get_width(surface.get());
    out.nHeight = cairo_image_surface_get_height(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    cairo_format_t format = cairo_image_surface_get_format(surface.get());
    out.vecPixels.clear();
    for (int y = 0; y < out.nHeight; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = 0; x < out.nWidth; ++x) {
            uint32_t p = row[x];
            if (format == CAIRO_FORMAT_RGB24) p |= 0xFF000000u;
            out.vecPixels.push_back(p);
        }
    }
    return true;
}

struct SListed {
    std::string strName;
    int nWidth;
    int nHeight;
};

std::vector<SListed> ReadList() {
    std::vector<SListed> list;
    std::ifstream in(RW_SKIN_ART_LIST);
    std::string name;
    int w = 0, h = 0;
    while (in >> name >> w >> h) list.push_back({name, w, h});
    return list;
}

fs::path SkinPath(const std::string& name) { return fs::path(RW_SKIN_DIR) / name; }

// Pictures the program itself names, with the size their place needs:
// window backgrounds fill the 650 x 520 windows (640 high with the custom
// area open), slides fill the 650 x 360 slideshow area.
const std::map<std::string, std::pair<int, int>> kProgramPictures = {
    {"Main.png", {650, 520}},          {"Main_Big.png", {650, 640}},
    {"Download.png", {650, 520}},      {"NetFaild.png", {650, 520}},
    {"InstallFaild.png", {650, 520}},  {"Download_Pic1.png", {650, 360}},
    {"Download_Pic2.png", {650, 360}}, {"Download_Pic3.png", {650, 360}},
    {"inquiry.png", {48, 48}},         {"Sigh.png", {48, 48}},
};

TEST(SkinArt, ProgramPicturesExistAtTheirSize) {
    for (const auto& [name, size] : kProgramPictures) {
        SPicture pic;
        ASSERT_TRUE(LoadPicture(SkinPath(name), pic)) << name << " missing or unreadable";
        EXPECT_EQ(pic.nWidth, size.first) << name;
        EXPECT_EQ(pic.nHeight, size.second) << name;
    }
}

TEST(SkinArt, EveryRenderedPictureHasItsSizeAndContent) {
    const auto list = ReadList();
    ASSERT_FALSE(list.empty()) << "no picture list at " << RW_SKIN_ART_LIST;
    for (const auto& item : list) {
        SPicture pic;
        ASSERT_TRUE(LoadPicture(SkinPath(item.strName), pic)) << item.strName;
        EXPECT_EQ(pic.nWidth, item.nWidth) << item.strName;
        EXPECT_EQ(pic.nHeight, item.nHeight) << item.strName;
        size_t visible = 0;
        std::set<uint32_t> colours;
        for (uint32_t p : pic.vecPixels) {
            if ((p >> 24) != 0) ++visible;
            if (colours.size() < 3) colours.insert(p);
        }
        // Something is drawn, and it is more than one flat colour.
        EXPECT_GT(visible, pic.vecPixels.size() / 50) << item.strName << " is (nearly) transparent";
        EXPECT_GE(colours.size(), 2u) << item.strName << " is one flat colour";
    }
}

TEST(SkinArt, BackgroundsAndSlidesAreOpaque) {
    // A window background or slide with holes would show whatever lies below
    // the window, and the slide transitions blend with per-pixel alpha.
    for (const auto& [name, size] : kProgramPictures) {
        if (size.first != 650) continue;
        SPicture pic;
        ASSERT_TRUE(LoadPicture(SkinPath(name), pic)) << name;
        size_t holes = 0;
        for (uint32_t p : pic.vecPixels)
            if ((p >> 24) != 0xFF) ++holes;
        EXPECT_EQ(holes, 0u) << name;
    }
}

TEST(SkinArt, ControlStatesDifferFromNormal) {
    const auto list = ReadList();
    const std::regex state("(.*)_(hover|pressed|disabled|focus)\\.png");
    size_t compared = 0;
    for (const auto& item : list) {
        std::smatch m;
        if (!std::regex_match(item.strName, m, state)) continue;
        const std::string normal = m[1].str() + "_normal.png";
        SPicture a, b;
        ASSERT_TRUE(LoadPicture(SkinPath(normal), a)) << normal;
        ASSERT_TRUE(LoadPicture(SkinPath(item.strName), b)) << item.strName;
        EXPECT_NE(a.vecPixels, b.vecPixels) << item.strName << " looks the same as " << normal;
        ++compared;
    }
    EXPECT_GT(compared, 0u);
}

TEST(SkinArt, PicturesNamedByLayoutsExist) {
    // Layouts name pictures as file='X.png' or as a bare image attribute
    // value; a typo there shows as nothing.
    const std::regex ref("file='([^']+)'|image=\"([^\"'=]+\\.png)\"");
    for (const auto& entry : fs::directory_iterator(RW_SKIN_DIR)) {
        if (entry.path().extension() != ".xml") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string xml = text.str();
        for (std::sregex_iterator it(xml.begin(), xml.end(), ref), end; it != end; ++it) {
            const std::string name = (*it)[1].matched ? (*it)[1].str() : (*it)[2].str();
            EXPECT_TRUE(fs::exists(SkinPath(name)))
                << entry.path().filename() << " names " << name << ", which the skin lacks";
        }
    }
}

TEST(SkinArt, BigBackgroundKeepsTheSameHero) {
    // Opening the custom area swaps Main.png for Main_Big.png; any difference
    // in the hero would make the top of the window jump.
    SPicture small, big;
    ASSERT_TRUE(LoadPicture(SkinPath("Main.png"), small));
    ASSERT_TRUE(LoadPicture(SkinPath("Main_Big.png"), big));
    ASSERT_EQ(small.nWidth, big.nWidth);
    const size_t heroPixels = static_cast<size_t>(small.nWidth) * 220;
    ASSERT_GE(small.vecPixels.size(), heroPixels);
    ASSERT_GE(big.vecPixels.size(), heroPixels);
    EXPECT_TRUE(std::equal(small.vecPixels.begin(), small.vecPixels.begin() + heroPixels,
                           big.vecPixels.begin()));
}

TEST(SkinArt, SlidesMeetTheTitleStripWithoutASeam) {
    // The slides sit right under the download window's title strip, which is
    // drawn in the flat stage colour #12141C; their top row must match it.
    for (int n = 1; n <= 3; ++n) {
        const std::string name = "Download_Pic" + std::to_string(n) + ".png";
        SPicture pic;
        ASSERT_TRUE(LoadPicture(SkinPath(name), pic)) << name;
        int worst = 0;
        for (int x = 0; x < pic.nWidth; ++x) {
            const uint32_t p = pic.vecPixels[x];
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            worst = std::max({worst, std::abs(r - 0x12), std::abs(g - 0x14), std::abs(b - 0x1C)});
        }
        EXPECT_LE(worst, 2) << name << " top row differs from the stage colour";
    }
}

}  // namespace
