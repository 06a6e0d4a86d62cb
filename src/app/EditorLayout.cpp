#include "EditorLayout.h"

namespace {
constexpr int kLeft = 2340;
constexpr int kTop = 420;
constexpr int kWidthAllowance = kLeft + 150;
constexpr int kHeightAllowance = 1125;
} // namespace

QRect EditorPlacement(int outerWidth, int outerHeight)
{
    const int width = outerWidth >= kWidthAllowance ? outerWidth - kWidthAllowance : 0;
    const int height = outerHeight >= kHeightAllowance ? outerHeight - kHeightAllowance : 0;
    return { kLeft, kTop, width, height };
}
