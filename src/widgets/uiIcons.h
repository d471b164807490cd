#pragma once
// Icons that cost nothing until they are painted.
//
// A QIcon made from files reads every file it is given at once, and the
// style's standard icons come as several sizes up to 128 pixels, so a window
// with a row of command buttons would decode a dozen pictures at start-up of
// which it shows the 16-pixel ones.  The icons made here make the picture for
// the size asked for, when it is asked for, and keep it for the next time.

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QStyle>
#include <functional>

class QWidget;

// An icon drawn by `draw(size)` (a square pixmap of `size` pixels, device
// pixels) at the sizes asked for; `sizes` are the sizes it lists as its own
// (a window icon is sent to the window system at each of them).  Pixmaps
// made once are kept while the application runs (under `cacheKey`, shared by
// every icon of that key).
QIcon VhDrawnIcon(const QString& cacheKey, const QList<int>& sizes, std::function<QPixmap(int)> draw);

// The style's standard icon `sp`: the style's small pixmap at the small icon
// size and below, the whole standard icon (read on first use) above it.
QIcon VhStandardIcon(QStyle::StandardPixmap sp, const QWidget* widget = nullptr);
