/*
 * Icon engines for QIcon. Drawn icons call a draw function for each square size and cache the
 * normal picture in a process-wide hash, keyed by cache key and size, which is freed as the
 * application shuts down; pictures for other modes are then made by the style from the normal one.
 * Standard icons use the style's standard pixmap for sizes up to the small icon metric and the
 * style's standard icon above it, both made on first use.
 */
#include "widgets/uiIcons.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>
#include <QWidget>
#include <memory>

namespace {

// Pixmaps of the drawn icons by key and size, freed with the application
// (pixmaps must not outlive it).
QHash<QString, QPixmap>* g_drawnPixmaps = nullptr;

// Made on first use; qAddPostRoutine deletes it when the QApplication is destroyed, while pixmaps
// can still be freed.
QHash<QString, QPixmap>& DrawnPixmaps() {
    if (!g_drawnPixmaps) {
        g_drawnPixmaps = new QHash<QString, QPixmap>;
        qAddPostRoutine([] {
            delete g_drawnPixmaps;
            g_drawnPixmaps = nullptr;
        });
    }
    return *g_drawnPixmaps;
}

// The picture of another mode (disabled, active, selected) as the style
// makes it from the normal one.
QPixmap ForMode(const QPixmap& normal, QIcon::Mode mode) {
    // Normal mode, a null picture or the absence of an application returns the picture unchanged,
    // since there is no style to ask.
    if (mode == QIcon::Normal || normal.isNull() || !qApp)
        return normal;
    QStyleOption opt(0);
    opt.palette = QGuiApplication::palette();
    const QPixmap generated = QApplication::style()->generatedIconPixmap(mode, normal, &opt);
    return generated.isNull() ? normal : generated;
}

class TDrawnIconEngine final : public QIconEngine {
public:
    TDrawnIconEngine(QString key, QList<int> sizes, std::function<QPixmap(int)> draw)
        : FKey(std::move(key)), FSizes(std::move(sizes)), FDraw(std::move(draw)) {}

    // Always square, on the smaller side: a 32x24 request gives 24x24.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int s = qMin(size.width(), size.height());
        return QSize(s, s);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        const int s = qMin(size.width(), size.height());
        if (s <= 0)
            return QPixmap();
        // The key joins cache key and size, such as "save/24", so engines with the same cache key
        // share pictures, and different draw functions need different keys.
        const QString key = FKey + QLatin1Char('/') + QString::number(s);
        QHash<QString, QPixmap>& cache = DrawnPixmaps();
        auto it = cache.find(key);
        // Only the normal picture is cached; the other modes are made from it again on every call.
        if (it == cache.end())
            it = cache.insert(key, FDraw(s));
        return ForMode(*it, mode);
    }

    // Works in device pixels: a 16x16 rect at ratio 2 asks for a 32-pixel picture, which is drawn
    // back into the 16x16 logical rect.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap pm = pixmap(rect.size() * dpr, mode, state);
        pm.setDevicePixelRatio(dpr);
        painter->drawPixmap(rect, pm);
    }

    // Only the listed sizes are advertised, although pixmap draws at any size asked for.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> result;
        for (int s : std::as_const(FSizes))
            result.append(QSize(s, s));
        return result;
    }

    // Never null: the answer must not make the pictures.
    bool isNull() override { return false; }
    QIconEngine* clone() const override { return new TDrawnIconEngine(*this); }
    QString key() const override { return QStringLiteral("VhDrawnIcon"); }

private:
    QString FKey;
    QList<int> FSizes;
    std::function<QPixmap(int)> FDraw;
};

class TStandardIconEngine final : public QIconEngine {
public:
    // The widget is held through a QPointer; once it is destroyed, the application style is used
    // instead.
    TStandardIconEngine(QStyle::StandardPixmap sp, const QWidget* widget)
        : FPixmap(sp), FWidget(const_cast<QWidget*>(widget)) {}

    // Example: with a small icon metric of 16, a 16x16 request uses the standard pixmap and a
    // 32x32 one the full icon.
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        if (IsSmall(size))
            return Small().size().boundedTo(size);
        return Full().actualSize(size, mode, state);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        if (IsSmall(size))
            return ForMode(Small(), mode);
        return Full().pixmap(size, mode, state);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QSize want = rect.size() * dpr;
        if (!IsSmall(want)) {
            Full().paint(painter, rect, Qt::AlignCenter, mode, state);
            return;
        }
        QPixmap pm = pixmap(want, mode, state);
        if (pm.isNull())
            return;
        // Centred at its own size, as QIcon paints a smaller picture.
        const QSize shown = (QSizeF(pm.size()) / dpr).toSize();
        const QRect target(rect.x() + (rect.width() - shown.width()) / 2,
                           rect.y() + (rect.height() - shown.height()) / 2, shown.width(), shown.height());
        pm.setDevicePixelRatio(dpr);
        painter->drawPixmap(target, pm);
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Full().availableSizes(mode, state);
    }

    bool isNull() override { return false; }
    // The copy shares the shared pointers, so pictures already made are shared with the clone; a
    // clone made before that makes its own.
    QIconEngine* clone() const override { return new TStandardIconEngine(*this); }
    QString key() const override { return QStringLiteral("VhStandardIcon"); }

private:
    // The style is looked up on every call, so it follows the widget's current style.
    QStyle* Style() const { return FWidget ? FWidget->style() : QApplication::style(); }

    int SmallSize() const { return Style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, FWidget); }

    bool IsSmall(const QSize& size) const { return qMax(size.width(), size.height()) <= SmallSize(); }

    const QPixmap& Small() {
        if (!FSmall)
            FSmall = std::make_shared<QPixmap>(Style()->standardPixmap(FPixmap, nullptr, FWidget));
        return *FSmall;
    }

    QIcon& Full() {
        if (!FFull)
            FFull = std::make_shared<QIcon>(Style()->standardIcon(FPixmap, nullptr, FWidget));
        return *FFull;
    }

    QStyle::StandardPixmap FPixmap;
    QPointer<QWidget> FWidget;
    std::shared_ptr<QPixmap> FSmall;
    std::shared_ptr<QIcon> FFull;
};

} // namespace

QIcon VhDrawnIcon(const QString& cacheKey, const QList<int>& sizes, std::function<QPixmap(int)> draw) {
    return QIcon(new TDrawnIconEngine(cacheKey, sizes, std::move(draw)));
}

QIcon VhStandardIcon(QStyle::StandardPixmap sp, const QWidget* widget) {
    return QIcon(new TStandardIconEngine(sp, widget));
}
