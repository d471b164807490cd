// Icons made on demand: drawn icons (the program icon) and the style's
// standard icons, each picture made for the size asked for, when asked for.
#include "widgets/uiIcons.h"
#include "widgets/uiLogo.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QtTest>

namespace {
QImage Normalised(const QPixmap& pm) {
    return pm.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
} // namespace

class TestIcons : public QObject {
    Q_OBJECT
private slots:
    void drawnIconDrawsEachSizeOnceWhenAsked();
    void programIcon();
    void standardIcon_data();
    void standardIcon();
};

void TestIcons::drawnIconDrawsEachSizeOnceWhenAsked() {
    QList<int> drawn;
    auto draw = [&drawn](int size) {
        drawn << size;
        QPixmap pm(size, size);
        pm.fill(Qt::red);
        return pm;
    };
    const QIcon a = VhDrawnIcon(QStringLiteral("test-counted"), {16, 32}, draw);
    QVERIFY(!a.isNull());
    QCOMPARE(a.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(32, 32)}));
    QCOMPARE(drawn, QList<int>{}); // nothing drawn to make, list or test it

    QCOMPARE(a.pixmap(32).size(), QSize(32, 32));
    QCOMPARE(drawn, QList<int>{32});
    // Another icon of the same key, and the same size again: kept.
    const QIcon b = VhDrawnIcon(QStringLiteral("test-counted"), {16, 32}, draw);
    QCOMPARE(Normalised(b.pixmap(32)), Normalised(a.pixmap(32)));
    QCOMPARE(drawn, QList<int>{32});

    // Painted into a 16-pixel square: drawn at that size.
    QImage target(16, 16, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    {
        QPainter p(&target);
        a.paint(&p, QRect(0, 0, 16, 16));
    }
    QCOMPARE(target.pixelColor(8, 8), QColor(Qt::red));
    QCOMPARE(drawn, (QList<int>{32, 16}));

    // Disabled: the style's greyed picture of the same drawing, nothing drawn again.
    const QImage disabled = a.pixmap(QSize(16, 16), QIcon::Disabled).toImage();
    QCOMPARE(disabled.size(), QSize(16, 16));
    QVERIFY(disabled.pixelColor(8, 8) != QColor(Qt::red));
    QCOMPARE(drawn, (QList<int>{32, 16}));
}

void TestIcons::programIcon() {
    const QIcon icon = VhProgramIcon();
    QVERIFY(!icon.isNull());
    QList<QSize> sizes;
    for (int s : {16, 24, 32, 48, 64, 128})
        sizes << QSize(s, s);
    QCOMPARE(icon.availableSizes(), sizes);
    // Each size is the badge drawn at that size, not a scaled copy of another.
    for (int s : {16, 48, 128}) {
        const QImage image = Normalised(icon.pixmap(s));
        QCOMPARE(image.size(), QSize(s, s));
        QCOMPARE(image, Normalised(VhBadge(s)));
    }
    // Transparent around the badge, the suite's blue inside it.
    const QImage big = Normalised(icon.pixmap(64));
    QCOMPARE(big.pixelColor(0, 0).alpha(), 0);
    QCOMPARE(big.pixelColor(8, 30), QColor(kVhBlueRed, kVhBlueGreen, kVhBlueBlue));
}

void TestIcons::standardIcon_data() {
    QTest::addColumn<int>("pixmap");
    QTest::newRow("view record") << int(QStyle::SP_FileDialogContentsView);
    QTest::newRow("add record") << int(QStyle::SP_FileIcon);
    QTest::newRow("delete record") << int(QStyle::SP_TrashIcon);
    QTest::newRow("find, saved search") << int(QStyle::SP_FileDialogDetailedView);
    QTest::newRow("exit") << int(QStyle::SP_DialogCloseButton);
}

void TestIcons::standardIcon() {
    QFETCH(int, pixmap);
    const auto sp = QStyle::StandardPixmap(pixmap);
    QStyle* style = QApplication::style();
    const QIcon icon = VhStandardIcon(sp);
    QVERIFY(!icon.isNull());
    const int small = style->pixelMetric(QStyle::PM_SmallIconSize);

    // At the small size the style's small picture ...
    const QImage smallImage = Normalised(icon.pixmap(small));
    QCOMPARE(smallImage.size(), QSize(small, small));
    QCOMPARE(smallImage, Normalised(style->standardPixmap(sp)));
    // ... and above it what the style's whole icon gives.
    const QIcon full = style->standardIcon(sp);
    QCOMPARE(icon.actualSize(QSize(48, 48)), full.actualSize(QSize(48, 48)));
    QCOMPARE(Normalised(icon.pixmap(48)), Normalised(full.pixmap(48)));
    QCOMPARE(icon.availableSizes(), full.availableSizes());

    // Painted into a small square: the small picture.
    QImage target(small, small, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    {
        QPainter p(&target);
        icon.paint(&p, target.rect());
    }
    QCOMPARE(target, smallImage);
}

QTEST_MAIN(TestIcons)
#include "tst_icons.moc"
