// The connection-string overlay against the plain definition it keeps: for
// every overlay item in order, the value of the first overlay item of its
// name replaces the first original item of that name (or is appended), and
// an empty value removes that item.  Random strings with repeated names,
// other letter cases, empty values, items without '=' and stray ';' are
// compared with a direct (slow) reading of that definition.
#include "config/VarnholtCfg.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

QStringList Items(const QString& text) {
    if (text.isEmpty())
        return {QString()};
    QStringList items = text.split(QLatin1Char(';'));
    if (text.endsWith(QLatin1Char(';')))
        items.removeLast();
    return items;
}

qsizetype FirstNamed(const QStringList& items, const QString& name) {
    for (qsizetype i = 0; i < items.size(); ++i) {
        const qsizetype eq = items[i].indexOf(QLatin1Char('='));
        if (eq >= 0 && items[i].left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString Reference(const QString& original, const QString& overlay) {
    QStringList base = Items(original);
    const QStringList over = Items(overlay);
    for (const QString& item : over) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString name = item.left(eq);
        const QString& first = over[FirstNamed(over, name)];
        const QString value = first.mid(first.indexOf(QLatin1Char('=')) + 1);
        const qsizetype at = FirstNamed(base, name);
        if (!value.isEmpty()) {
            if (at >= 0)
                base[at] = name + QLatin1Char('=') + value;
            else
                base << name + QLatin1Char('=') + value;
        } else if (at >= 0) {
            base.removeAt(at);
        }
    }
    return base.join(QLatin1Char(';'));
}

QString RandomString(QRandomGenerator& random) {
    static const QStringList names{"A", "a", "B", "b", "Password", "PASSWORD", " A", ""};
    static const QStringList values{"", "1", "2", "x=y", " "};
    QStringList items;
    const int count = random.bounded(7);
    for (int i = 0; i < count; ++i) {
        const int shape = random.bounded(10);
        if (shape == 0)
            items << QString(); // ";;"
        else if (shape == 1)
            items << names[random.bounded(names.size())]; // no '='
        else
            items << names[random.bounded(names.size())] + QLatin1Char('=') +
                         values[random.bounded(values.size())];
    }
    QString text = items.join(QLatin1Char(';'));
    if (random.bounded(4) == 0)
        text += QLatin1Char(';');
    return text;
}

} // namespace

class TestConnOverlay : public QObject {
    Q_OBJECT
private slots:
    void matchesTheDefinition();
};

void TestConnOverlay::matchesTheDefinition() {
    QRandomGenerator random(20261213);
    for (int run = 0; run < 20000; ++run) {
        const QString original = RandomString(random);
        const QString overlay = RandomString(random);
        const QString expected = Reference(original, overlay);
        const QString actual = TVarnholtIni::ApplyConnectionStringOverlay(original, overlay);
        if (actual != expected)
            QFAIL(qPrintable(QStringLiteral("original \"%1\", overlay \"%2\": \"%3\", expected \"%4\"")
                                 .arg(original, overlay, actual, expected)));
    }
}

QTEST_GUILESS_MAIN(TestConnOverlay)
#include "tst_connoverlay.moc"
