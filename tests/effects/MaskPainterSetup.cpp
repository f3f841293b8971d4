// The effects' tests draw shape masks with the program's own painter, as the installer does.
#include <gtest/gtest.h>

#include "ui/mask/CanvasMaskPainter.h"

namespace {

class CMaskPainterEnvironment : public ::testing::Environment {
public:
    void SetUp() override { DuiLib::UseCanvasMaskPainter(); }
};

const auto* g_pEnvironment = ::testing::AddGlobalTestEnvironment(new CMaskPainterEnvironment);

}  // namespace
