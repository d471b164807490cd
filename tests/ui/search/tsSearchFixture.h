#pragma once
// Shared pieces of the search-frame tests: the rows they put into the FI
// table (compared with LIKE and trimming as tsFilterCorpus.h defines them),
// and a window that hosts a frame and is the active window, so that focus,
// shortcuts and Enter work as for the user.

#include "db/VhBackend.h"
#include "db/VhDialect.h"
#include "support/tsFIRows.h"
#include "support/tsFilterCorpus.h"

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
    TFIRows fiRows(fi);
    fi.BeginTransaction();
    for (const TSearchRow& r : rows) {
        fiRows.Report(r.FINO.value_or(QString()))
            .Set({{QStringLiteral("FINO"), r.FINO ? QVariant(*r.FINO) : TFIRow::NullText()},
                  {QStringLiteral("DATE"), QDateTime(r.DATE, QTime(0, 0))},
                  {QStringLiteral("REASON"), r.REASON},
                  {QStringLiteral("OFFPERNO"), r.OFFPERNO},
                  {QStringLiteral("HOUSENU"), r.HOUSENU},
                  {QStringLiteral("STREET"), r.STREET},
                  {QStringLiteral("UNIQUEKEY"), r.UniqueKey}})
            .Insert();
    }
    fi.Commit();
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
