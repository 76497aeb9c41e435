// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/timing/WindowReach.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace kronalo {

namespace {

// Half-open rectangle [left, right) x [top, bottom), in 64 bits: stored positions
// are any 32-bit numbers and their sums must not overflow.
struct Box {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t right = 0;
    std::int64_t bottom = 0;

    bool empty() const { return right <= left || bottom <= top; }
    // Clamped at zero because intersect can return an inverted box; two negative sides would
    // otherwise multiply to a positive area.
    std::int64_t width() const { return std::max<std::int64_t>(0, right - left); }
    std::int64_t height() const { return std::max<std::int64_t>(0, bottom - top); }
};

Box boxOf(const ScreenSize& s)
{
    // The left and top edges are widened before the addition, so the sum is done in 64 bits.
    return {s.left, s.top, std::int64_t{s.left} + s.width, std::int64_t{s.top} + s.height};
}

Box intersect(const Box& a, const Box& b)
{
    // Boxes that do not meet give right <= left or bottom <= top, which empty() reports.
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// The area of `window` that the screens show together; mirrored screens that
// overlap count once.
std::int64_t visibleArea(const Box& window, const std::vector<Box>& screens)
{
    // The edges of the clipped parts cut the window into a grid. No edge runs through a cell, so a
    // cell lies wholly inside or wholly outside each part and is added at most once. Two mirrored
    // screens that both show a 100x50 window give 5000, not 10000.
    std::vector<Box> parts;
    std::vector<std::int64_t> xs;
    std::vector<std::int64_t> ys;
    for (const Box& s : screens) {
        const Box part = intersect(window, s);
        if (part.empty())
            continue;
        parts.push_back(part);
        xs.insert(xs.end(), {part.left, part.right});
        ys.insert(ys.end(), {part.top, part.bottom});
    }
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    std::int64_t area = 0;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
            const Box cell{xs[i], ys[j], xs[i + 1], ys[j + 1]};
            // Edges shared by several parts appear twice in the sorted lists and make cells of no
            // width or height.
            if (cell.empty())
                continue;
            const bool shown = std::any_of(parts.begin(), parts.end(), [&cell](const Box& p) {
                return p.left <= cell.left && cell.right <= p.right && p.top <= cell.top && cell.bottom <= p.bottom;
            });
            if (shown)
                area += cell.width() * cell.height();
        }
    }
    return area;
}

bool titleBarShown(const Box& window, const std::vector<Box>& screens)
{
    const Box strip{window.left, window.top, window.right,
                    window.top + std::min<std::int64_t>(kTitleBarHeight, window.height())};
    // The grip is never larger than the strip itself, so a window smaller than the grip passes
    // when its whole strip is shown. One screen must show the full grip alone; pieces on two
    // screens are not added up.
    const std::int64_t gripWidth = std::min<std::int64_t>(kTitleGripWidth, strip.width());
    const std::int64_t gripHeight = std::min<std::int64_t>(kTitleGripHeight, strip.height());
    return std::any_of(screens.begin(), screens.end(), [&](const Box& s) {
        const Box shown = intersect(strip, s);
        return shown.width() >= gripWidth && shown.height() >= gripHeight;
    });
}

// How far apart two rectangles are (0 when they overlap), squared.
std::int64_t gapSquared(const Box& a, const Box& b)
{
    // At most one difference per axis is positive: a window ending at 100 and a screen starting at
    // 130 are 30 apart. Boxes that only touch also give 0.
    const std::int64_t dx = std::max<std::int64_t>({0, b.left - a.right, a.left - b.right});
    const std::int64_t dy = std::max<std::int64_t>({0, b.top - a.bottom, a.top - b.bottom});
    // Positions of many millions would overflow the square; such a gap is simply far.
    constexpr std::int64_t kFar = std::int64_t{1} << 30;
    // With both distances capped at 2^30, the sum of the squares is at most 2^61 and fits.
    const std::int64_t x = std::min(dx, kFar);
    const std::int64_t y = std::min(dy, kFar);
    return x * x + y * y;
}

std::int64_t placedOn(std::int64_t start, std::int64_t length, std::int64_t screenStart, std::int64_t screenLength)
{
    // A window that fills or exceeds the screen is aligned to its left or top edge. This also
    // keeps the upper bound below from falling under the lower one, which std::clamp requires.
    if (length >= screenLength)
        return screenStart;
    // On a screen from 0 to 1920, a window 300 long starting at 1800 moves to 1620, and one
    // starting at -50 moves to 0.
    return std::clamp(start, screenStart, screenStart + screenLength - length);
}

int toInt(std::int64_t v)
{
    return static_cast<int>(
        std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

WindowPos reachablePosition(WindowPos pos, int width, int height, const std::vector<ScreenSize>& screens)
{
    std::vector<Box> boxes;
    for (const ScreenSize& s : screens) {
        if (s.width > 0 && s.height > 0)
            boxes.push_back(boxOf(s));
    }
    // Without a usable screen or window size the position is returned as given. The code below
    // relies on boxes having at least one entry when it dereferences nearest.
    if (boxes.empty() || width <= 0 || height <= 0)
        return pos;

    const Box window{pos.left, pos.top, std::int64_t{pos.left} + width, std::int64_t{pos.top} + height};
    const std::int64_t area = std::int64_t{width} * height;
    // The window stays put when its title bar can be gripped and at least a quarter of it is
    // visible: 30000 of 120000 pixels for a 400x300 window. Multiplying by 4 avoids the rounding
    // of a division.
    if (titleBarShown(window, boxes) && visibleArea(window, boxes) * 4 >= area)
        return pos;

    // The nearest screen; of screens it overlaps, the one showing most of it;
    // of equals, the first (the primary).
    const Box* nearest = nullptr;
    std::int64_t nearestGap = 0;
    std::int64_t nearestShown = 0;
    for (const Box& s : boxes) {
        const std::int64_t gap = gapSquared(window, s);
        const Box shown = intersect(window, s);
        const std::int64_t shownArea = shown.width() * shown.height();
        if (!nearest || gap < nearestGap || (gap == nearestGap && shownArea > nearestShown)) {
            nearest = &s;
            nearestGap = gap;
            nearestShown = shownArea;
        }
    }
    // Each axis is placed on its own, so one that already fits the chosen screen keeps its
    // coordinate.
    return {toInt(placedOn(window.left, width, nearest->left, nearest->width())),
            toInt(placedOn(window.top, height, nearest->top, nearest->height()))};
}

} // namespace kronalo
