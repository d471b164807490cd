/*
 * Paints the program's badge with QPainter paths and hands it out three ways: a logo pixmap with
 * the badge at its right, the badge alone on a transparent square, and an icon drawn per size on
 * demand. DrawBadge does all badge drawing inside a given rectangle, so every output scales from
 * that rectangle alone.
 */
#include "widgets/uiLogo.h"

#include "widgets/uiIcons.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

QColor Blue() {
    return QColor(kVhBlueRed, kVhBlueGreen, kVhBlueBlue);
}

// A shield inside `r`: flat top with rounded corners, straight sides down to
// two thirds, then curving to a point at the bottom.
QPainterPath ShieldPath(const QRectF& r) {
    QPainterPath path;
    // Corner radius is 12% of the width: a 40-pixel-wide shield gets 4.8-pixel corners.
    const qreal corner = r.width() * 0.12;
    path.moveTo(r.left() + corner, r.top());
    path.lineTo(r.right() - corner, r.top());
    path.quadTo(r.right(), r.top(), r.right(), r.top() + corner);
    path.lineTo(r.right(), r.top() + r.height() * 0.55);
    path.cubicTo(r.right(), r.top() + r.height() * 0.8, r.center().x() + r.width() * 0.2,
                 r.bottom() - r.height() * 0.06, r.center().x(), r.bottom());
    path.cubicTo(r.center().x() - r.width() * 0.2, r.bottom() - r.height() * 0.06, r.left(),
                 r.top() + r.height() * 0.8, r.left(), r.top() + r.height() * 0.55);
    path.lineTo(r.left(), r.top() + corner);
    path.quadTo(r.left(), r.top(), r.left() + corner, r.top());
    path.closeSubpath();
    return path;
}

// A five-pointed star centred at `c` with outer radius `outer`.
QPainterPath StarPath(const QPointF& c, qreal outer) {
    QPainterPath path;
    const qreal inner = outer * 0.42;
    // Ten vertices alternate between outer and inner radius, starting straight up at -π/2 and
    // turning π/5 (36°) each step, so the even ones are the five tips.
    for (int i = 0; i < 10; ++i) {
        const qreal radius = (i % 2 == 0) ? outer : inner;
        const qreal angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF p(c.x() + radius * qCos(angle), c.y() + radius * qSin(angle));
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    path.closeSubpath();
    return path;
}

void DrawBadge(QPainter& p, const QRectF& r) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath outer = ShieldPath(r);
    p.setPen(Qt::NoPen);
    p.setBrush(Blue());
    p.drawPath(outer);
    const qreal inset = r.width() * 0.08;
    const QRectF innerRect = r.adjusted(inset, inset, -inset, -inset * 1.4);
    // The outline pen is 2.5% of the width but never below one pixel: a 16-pixel badge would get
    // 0.4 and draws 1.
    p.setPen(QPen(Qt::white, qMax<qreal>(1.0, r.width() * 0.025)));
    p.setBrush(Qt::NoBrush);
    p.drawPath(ShieldPath(innerRect));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(StarPath(QPointF(r.center().x(), r.top() + r.height() * 0.36), r.width() * 0.24));
    QFont f(QStringLiteral("Tahoma"));
    f.setBold(true);
    // The text is 17% of the height, at least 6 pixels: a badge 16 pixels tall gives int(2.72) =
    // 2, raised to 6.
    f.setPixelSize(qMax(6, int(r.height() * 0.17)));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(r.left(), r.top() + r.height() * 0.58, r.width(), r.height() * 0.22), Qt::AlignCenter,
               QStringLiteral("FI"));
    p.restore();
}

} // namespace

QPixmap VhProductLogo(const QSize& size) {
    QPixmap pm(size);
    pm.fill(Qt::white);
    QPainter p(&pm);
    const qreal badgeHeight = size.height() * 0.78;
    const qreal badgeWidth = badgeHeight * 0.8;
    // For a 400×100 logo the badge is 78 high and 62.4 wide, placed at x = 400 − 62.4 − 10 = 327.6
    // and y = 6.
    const QRectF badge(size.width() - badgeWidth - size.height() * 0.1, size.height() * 0.06, badgeWidth,
                       badgeHeight);
    DrawBadge(p, badge);
    p.setPen(Qt::NoPen);
    p.setBrush(Blue());
    p.drawRect(QRectF(0, size.height() - 4, size.width(), 3));
    return pm;
}

QPixmap VhBadge(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    const qreal w = size * 0.8;
    // The badge is 80% of the square wide and 96% tall, centred across: at 16 pixels it is 12.8
    // wide starting at 1.6.
    DrawBadge(p, QRectF((size - w) / 2.0, size * 0.02, w, size * 0.96));
    return pm;
}

QIcon VhProgramIcon() {
    // The cache key is fixed, so every icon made here shares one set of pixmaps, drawn by VhBadge
    // at each size when first asked for.
    return VhDrawnIcon(QStringLiteral("VhBadge"), {16, 24, 32, 48, 64, 128}, &VhBadge);
}
