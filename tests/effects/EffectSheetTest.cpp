// The contact-sheet tool, run as a program: it writes a PNG whose rows end on each effect's
// final frame, and refuses bad arguments. The sheet is read back through the drawing
// interface.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Process.h"
#include "toolkit/Canvas.h"

namespace {

// Runs the tool with the arguments and returns its exit code; -1 when it could not
// be started or did not end within a bound.
int RunSheet(std::vector<std::string> vecArgs) {
    vecArgs.insert(vecArgs.begin(), EFFECTSHEET_PATH);
    platform::CProcess process;
    if (!process.Start(EFFECTSHEET_PATH, vecArgs, "")) return -1;
    if (!process.Wait(300 * 1000)) {
        process.Terminate(1);
        process.Wait(10 * 1000);
        return -1;
    }
    uint32_t nCode = 0;
    return process.GetExitCode(nCode) ? static_cast<int>(nCode) : -1;
}

class EffectSheet : public ::testing::Test {
protected:
    void SetUp() override {
        // Unique while the process runs (each case is a process of its own).
        m_dir = std::filesystem::temp_directory_path() /
                ("effectsheet-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        ASSERT_TRUE(std::filesystem::create_directories(m_dir));
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::filesystem::path m_dir;
};

// The pixels of a PNG file, premultiplied B, G, R, A as the canvas keeps them.
struct TSheetPixels {
    int nWidth = 0;
    int nHeight = 0;
    std::vector<uint8_t> vecPixels;

    // Red, green and blue of a pixel of an opaque picture.
    void RgbAt(int x, int y, int rgb[3]) const {
        const uint8_t* p = &vecPixels[(static_cast<size_t>(y) * nWidth + x) * 4];
        rgb[0] = p[2];
        rgb[1] = p[1];
        rgb[2] = p[0];
    }
};

bool ReadPng(const std::string& strPath, TSheetPixels& out) {
    std::unique_ptr<DuiLib::IRenderImage> pImage = DuiLib::LoadPngImage(strPath, 1.0);
    if (!pImage) return false;
    out.nWidth = pImage->Width();
    out.nHeight = pImage->Height();
    out.vecPixels.assign(static_cast<size_t>(out.nWidth) * out.nHeight * 4, 0);
    std::unique_ptr<DuiLib::ICanvas> pCanvas = DuiLib::CreatePixelCanvas(
        out.vecPixels.data(), out.nWidth, out.nHeight, out.nWidth * 4, 1.0);
    if (!pCanvas) return false;
    const DuiLib::TRectF rc{0, 0, static_cast<double>(out.nWidth),
                            static_cast<double>(out.nHeight)};
    pCanvas->DrawImage(*pImage, rc, rc, 1.0);
    pCanvas->Flush();
    return true;
}

TEST_F(EffectSheet, WritesOneRowPerNumberAndModeEndingOnTheFinalFrame) {
    const std::string strOut = (m_dir / "sheet.png").string();
    ASSERT_EQ(RunSheet({"--out", strOut, "--size", "160x80", "--scale", "0.5", "--frames", "3",
                        "--mode", "both"}),
              0);
    TSheetPixels sheet;
    ASSERT_TRUE(ReadPng(strOut, sheet));
    // 190 label pixels, then 3 thumbnails of 80 x 40 with 4-pixel gaps; 168 rows of 44.
    EXPECT_EQ(sheet.nWidth, 190 + 3 * (80 + 4) + 4);
    EXPECT_EQ(sheet.nHeight, 168 * (40 + 4) + 4);

    // The last thumbnail of a show row is the picture, whose top-left corner is red; that of a
    // hide row is empty, so the checkerboard shows.
    const int xLast = 190 + 2 * (80 + 4) + 2;
    for (int nRow : {0, 1, 46, 47, 166, 167}) {
        int rgb[3];
        sheet.RgbAt(xLast, 4 + nRow * 44 + 2, rgb);
        if (nRow % 2 == 0) {
            EXPECT_GT(rgb[0], 180) << nRow;
            EXPECT_LT(rgb[1], 80) << nRow;
        } else {
            EXPECT_EQ(rgb[0], rgb[1]) << nRow;
            EXPECT_EQ(rgb[1], rgb[2]) << nRow;
            EXPECT_GT(rgb[0], 150) << nRow;
        }
    }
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
