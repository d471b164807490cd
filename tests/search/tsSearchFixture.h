#pragma once
// Shared pieces of the search-frame tests: the rows they put into the FI
// table, LIKE and trimming as the back ends define them (the reference the
// rows a search returns are compared with), and a window that hosts a frame
// and is the active window, so that focus, shortcuts and Enter work as for
// the user.

#include "db/VhBackend.h"
#include "db/VhDialect.h"

#include <QDate>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>
#include <optional>

struct TSearchRow {
    QString UniqueKey;
    std::optional<QString> FINO;
    QDate DATE;
    QString REASON;
    QString OFFPERNO;
    QString HOUSENU;
    QString STREET;
};

inline QString TestRowKey(int n) {
    return QStringLiteral("TESTROW%1").arg(n, 15, 10, QLatin1Char('0'));
}

// Inserts the rows into FI (a null FINO stays null).
inline void InsertSearchRows(TVhConnection& fi, const QList<TSearchRow>& rows) {
    fi.BeginTransaction();
    for (const TSearchRow& r : rows) {
        fi.Exec(QStringLiteral("INSERT INTO FI (FINO, [DATE], REASON, OFFPERNO, HOUSENU, STREET, UNIQUEKEY, "
                               "TRANSMITTED, MNINOLINK) VALUES (:FINO, :D, :REASON, :OFFPERNO, :HOUSENU, :STREET, "
                               ":UK, 0, 0)"),
                {{QStringLiteral("FINO"), r.FINO ? QVariant(*r.FINO) : QVariant(QMetaType::fromType<QString>())},
                 {QStringLiteral("D"), QDateTime(r.DATE, QTime(0, 0))},
                 {QStringLiteral("REASON"), r.REASON},
                 {QStringLiteral("OFFPERNO"), r.OFFPERNO},
                 {QStringLiteral("HOUSENU"), r.HOUSENU},
                 {QStringLiteral("STREET"), r.STREET},
                 {QStringLiteral("UK"), r.UniqueKey}});
    }
    fi.Commit();
}

inline QString AsciiLower(const QString& s) {
    QString out = s;
    for (QChar& c : out)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return out;
}

// LIKE as the back ends define it: % any run, _ one character, everything
// else itself; SQLite ignores the case of ASCII letters, PostgreSQL does not.
inline bool LikeMatches(const QString& value, const QString& pattern, bool asciiCaseInsensitive) {
    QString re = QStringLiteral("^");
    const QString p = asciiCaseInsensitive ? AsciiLower(pattern) : pattern;
    for (int i = 0; i < p.size(); ++i) {
        if (p[i] == u'%')
            re += QStringLiteral(".*");
        else if (p[i] == u'_')
            re += QLatin1Char('.');
        else if (p[i].isHighSurrogate() && i + 1 < p.size())
            re += QRegularExpression::escape(p.mid(i++, 2)); // one character
        else
            re += QRegularExpression::escape(QString(p[i]));
    }
    re += QLatin1Char('$');
    const QRegularExpression rx(re, QRegularExpression::DotMatchesEverythingOption);
    return rx.match(asciiCaseInsensitive ? AsciiLower(value) : value).hasMatch();
}

// LTRIM(RTRIM(x)): blanks off both ends (other white space stays).
inline QString TrimBlanks(const QString& s) {
    int from = 0;
    int to = int(s.size());
    while (from < to && s[from] == u' ')
        ++from;
    while (to > from && s[to - 1] == u' ')
        --to;
    return s.mid(from, to - from);
}

// A top-level window that holds one frame and is the active window.
class TFrameHost {
public:
    explicit TFrameHost(int width = 900, int height = 200) {
        FWindow.resize(width, height);
        FLayout = new QVBoxLayout(&FWindow);
    }
    QWidget& Window() { return FWindow; }
    void Add(QWidget* frame) { FLayout->addWidget(frame); }
    // Shows the window and makes it the active one; false when that fails.
    bool ShowActive() {
        FWindow.show();
        FWindow.activateWindow();
        return QTest::qWaitForWindowActive(&FWindow);
    }

private:
    QWidget FWindow;
    QVBoxLayout* FLayout;
};
