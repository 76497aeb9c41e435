// SPDX-License-Identifier: GPL-3.0-or-later
// Where a window starts from a stored position: to the pixel when the user can
// reach it, else moved onto the nearest screen.
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <string>
#include <vector>

#include "core/timing/WindowReach.h"

namespace kronalo {
namespace {

// The normal layout's outer size under a usual frame.
constexpr int kW = 214;
constexpr int kH = 174;

const ScreenSize kFullHd{1920, 1080, 0, 0};
const ScreenSize kSmall{800, 600, 0, 0};
// Side by side: a 1920x1080 primary with a 1280x1024 screen right of it, their
// bottoms level, so the desktop has a dead strip above the second screen.
const ScreenSize kRightOf{1280, 1024, 1920, 56};
// A screen left of and above the primary: negative positions are on it.
const ScreenSize kLeftAbove{1024, 768, -1024, -300};
// Twice the density: Qt's pixels are half the display's, so a 3840x2160
// display is a 1920x1080 screen, and a second one right of it at 2x too.
const ScreenSize kDense{1920, 1080, 0, 0};
const ScreenSize kDenseRight{1280, 720, 1920, 0};

struct Case {
    const char* name;
    std::vector<ScreenSize> screens;
    WindowPos stored;
    WindowPos expected;
};

class WindowReachTest : public testing::TestWithParam<Case> {};

TEST_P(WindowReachTest, StartsWhereTheUserCanReachIt)
{
    const Case& c = GetParam();
    const WindowPos got = reachablePosition(c.stored, kW, kH, c.screens);
    EXPECT_EQ(got.left, c.expected.left);
    EXPECT_EQ(got.top, c.expected.top);
}

const Case kCases[] = {
    // Visible: kept to the pixel, partly off an edge included.
    {"bottom right corner", {kFullHd}, {1920 - kW, 1080 - kH}, {1920 - kW, 1080 - kH}},
    {"half off the left edge", {kSmall}, {-107, 100}, {-107, 100}},
    {"a quarter shows at the bottom right", {kSmall}, {800 - 107, 600 - 87}, {800 - 107, 600 - 87}},
    {"title bar half above the top", {kSmall}, {100, -10}, {100, -10}},
    {"on the second screen", {kFullHd, kRightOf}, {2500, 500}, {2500, 500}},
    {"across the two screens", {kFullHd, kRightOf}, {1850, 300}, {1850, 300}},
    {"on a screen left of and above the primary", {kFullHd, kLeftAbove}, {-900, -250}, {-900, -250}},

    // Out of reach: onto the nearest screen, by as little as it takes.
    {"far up and left", {kSmall}, {-3000, -3000}, {0, 0}},
    {"saved on a larger screen", {kSmall}, {1920 - kW, 1080 - kH}, {800 - kW, 600 - kH}},
    {"only a sliver at the right", {kSmall}, {780, 200}, {800 - kW, 200}},
    {"title bar above the top", {kSmall}, {100, -11}, {100, 0}},
    {"title bar under the bottom, window below", {kSmall}, {100, 595}, {100, 600 - kH}},
    {"less than a quarter shows", {kSmall}, {800 - 100, 600 - 87}, {800 - kW, 600 - kH}},
    {"below the second screen", {kFullHd, kRightOf}, {2500, 1500}, {2500, 1080 - kH}},
    {"in the dead corner above the second screen", {kFullHd, kRightOf}, {3000, -100}, {3200 - kW, 56}},
    {"monitor unplugged: left of the primary", {kFullHd}, {-900, -250}, {0, 0}},
    {"nearest of two screens is the left one", {kFullHd, kLeftAbove}, {-1500, 100}, {-1024, 100}},
    {"2x scale: saved at the 1x place", {kDense, kDenseRight}, {3840 - kW, 2160 - kH}, {3200 - kW, 720 - kH}},
    {"2x scale: right of both", {kDense}, {2000, 500}, {1920 - kW, 500}},
    {"a screen smaller than the window", {ScreenSize{200, 150, 0, 0}}, {500, 500}, {0, 0}},
    {"the extremes of a stored integer", {kSmall}, {INT_MIN, INT_MAX}, {0, 600 - kH}},

    // Nothing known about the screens: as stored.
    {"no screens", {}, {-3000, -3000}, {-3000, -3000}},
};

INSTANTIATE_TEST_SUITE_P(Positions, WindowReachTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

} // namespace
} // namespace kronalo
