// The contact-sheet tool, run as a program: it writes a PNG whose rows end on each effect's
// final frame, and refuses bad arguments.
#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

int RunSheet(std::vector<std::string> vecArgs) {
    vecArgs.insert(vecArgs.begin(), EFFECTSHEET_PATH);
    std::vector<char*> vecArgv;
    for (auto& str : vecArgs) vecArgv.push_back(str.data());
    vecArgv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execv(vecArgv[0], vecArgv.data());
        _exit(127);
    }
    int nStatus = 0;
    if (pid < 0 || waitpid(pid, &nStatus, 0) != pid) return -1;
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

class EffectSheet : public ::testing::Test {
protected:
    void SetUp() override {
        char szTemplate[] = "/tmp/effectsheet-XXXXXX";
        ASSERT_NE(mkdtemp(szTemplate), nullptr);
        m_dir = szTemplate;
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::filesystem::path m_dir;
};

// Red, green and blue of a pixel of an opaque ARGB32 surface.
void RgbAt(cairo_surface_t* pSurface, int x, int y, int rgb[3]) {
    const uint8_t* p = cairo_image_surface_get_data(pSurface) +
                       static_cast<size_t>(y) * cairo_image_surface_get_stride(pSurface) + x * 4;
    rgb[0] = p[2];
    rgb[1] = p[1];
    rgb[2] = p[0];
}

TEST_F(EffectSheet, WritesOneRowPerNumberAndModeEndingOnTheFinalFrame) {
    const std::string strOut = (m_dir / "sheet.png").string();
    ASSERT_EQ(RunSheet({"--out", strOut, "--size", "160x80", "--scale", "0.5", "--frames", "3",
                        "--mode", "both"}),
              0);
    cairo_surface_t* pSheet = cairo_image_surface_create_from_png(strOut.c_str());
    ASSERT_EQ(cairo_surface_status(pSheet), CAIRO_STATUS_SUCCESS);
    // 190 label pixels, then 3 thumbnails of 80 x 40 with 4-pixel gaps; 168 rows of 44.
    EXPECT_EQ(cairo_image_surface_get_width(pSheet), 190 + 3 * (80 + 4) + 4);
    EXPECT_EQ(cairo_image_surface_get_height(pSheet), 168 * (40 + 4) + 4);

    // The last thumbnail of a show row is the picture, whose top-left corner is red; that of a
    // hide row is empty, so the checkerboard shows.
    const int xLast = 190 + 2 * (80 + 4) + 2;
    for (int nRow : {0, 1, 46, 47, 166, 167}) {
        int rgb[3];
        RgbAt(pSheet, xLast, 4 + nRow * 44 + 2, rgb);
        if (nRow % 2 == 0) {
            EXPECT_GT(rgb[0], 180) << nRow;
            EXPECT_LT(rgb[1], 80) << nRow;
        } else {
            EXPECT_EQ(rgb[0], rgb[1]) << nRow;
            EXPECT_EQ(rgb[1], rgb[2]) << nRow;
            EXPECT_GT(rgb[0], 150) << nRow;
        }
    }
    cairo_surface_destroy(pSheet);
}

TEST_F(EffectSheet, RefusesBadArgumentsAndUnreadablePictures) {
    const std::string strOut = (m_dir / "x.png").string();
    EXPECT_EQ(RunSheet({"--ids", "1-90", "--out", strOut}), 2);
    EXPECT_EQ(RunSheet({"--size", "0x5", "--out", strOut}), 2);
    EXPECT_EQ(RunSheet({"--bogus", "1"}), 2);
    EXPECT_EQ(
        RunSheet({"--ids", "25", "--picture", (m_dir / "missing.png").string(), "--out", strOut}),
        1);
    EXPECT_FALSE(std::filesystem::exists(strOut));
}

}  // namespace
