#pragma once
// The program's own pictures, drawn in code: the product logo of the splash
// window and the About box (a blue shield badge with a star on white, room
// for text at its left) and the program icon (the badge alone).

#include <QIcon>
#include <QPixmap>
#include <QSize>

// The suite's blue, used for the splash texts and the progress bar.
inline constexpr int kVhBlueRed = 47;
inline constexpr int kVhBlueGreen = 96;
inline constexpr int kVhBlueBlue = 187;

// The logo at `size`: white, the badge at the right, a thin blue rule along
// the bottom.
QPixmap VhProductLogo(const QSize& size);
// The badge alone on a transparent square.
QPixmap VhBadge(int size);
// The program icon (the badge at several sizes, each drawn when first shown).
QIcon VhProgramIcon();
