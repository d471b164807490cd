#pragma once
// Shared pieces of the FI logic tests (tst_dmfi, tst_dmfirules,
// tst_firecordedit, tst_fipersoncommands, tst_fireportsave, tst_fisavekill):
// a workspace with the FI module made in its context, the test rows put
// around the module (TFIRows with the values these tests expect in the log
// notes), the FI_LOG rows read back for comparison, and another workstation
// that looks at a report and tries locks.

#include "core/utClock.h"
#include "core/utDateFormat.h"
#include "db/VhBackend.h"
#include "db/VhRecordLock.h"
#include "db/utTransLog.h"
#include "logic/context/utFIContext.h"
#include "logic/fi/dmFI.h"
#include "support/tsFIRows.h"
#include "support/tsWorkspace.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QStringList>
#include <algorithm>
#include <memory>

inline const QString kUser = QStringLiteral("RECORDS1");
inline const QString kUserKey = QStringLiteral("2001");

// The notes of the log rows.
inline const QString kFINote1 = QStringLiteral(
    "DATE,TIME,HOUSENU,QUAD,STREET,HOUSESU,CITY,STATE,ZIP,OFFNAME,OFFNO\rDate,Time,Number,Dir,Street,Unit,"
    "City,State,Zip,\"Reporting Officer\",\"Officer Call #\"");
inline const QString kPerNote1 =
    QStringLiteral("Lname,Fname,Mname\r\"Last Name\",\"First Name\",\"Middle Name\"");
inline const QString kPerDelNote1 =
    QStringLiteral("Lname,Fname,Mname,SSN,DOB\r\"Last Name\",\"First Name\",\"Middle Name\",SSN,DOB");

// One row of FI_LOG.
struct TLogRow {
    QString table;
    int event = -1;
    QString key1, key2, key3, note1, note2, note3;
    QString userId, userKey, uniqueKey;
    QDateTime eventDate;

    QString Describe() const {
        return QStringLiteral("%1/%2 k1=%3 k2=%4 k3=%5 n1=%6 n2=%7 n3=%8 user=%9/%10")
            .arg(table)
            .arg(event)
            .arg(key1, key2, key3, note1, note2, note3, userId, userKey);
    }
};

// The expected part of a log row.
struct TWant {
    QString table;
    int event;
    QString key1, key2, key3, note1, note2;
};

inline QDateTime AsDateTime(const QVariant& v) {
    if (v.typeId() == QMetaType::QString)
        return QDateTime::fromString(v.toString().left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return v.toDateTime();
}

inline QList<TLogRow> LogRows(TVhConnection& c) {
    QSqlQuery q = c.Exec(
        QStringLiteral("SELECT EVENT_TABLE, EVENT, KEY1, KEY2, KEY3, NOTE1, NOTE2, NOTE3, USER_ID, USER_KEY, "
                       "UNIQUEKEY, EVENT_DATE FROM FI_LOG"));
    QList<TLogRow> rows;
    while (q.next()) {
        TLogRow r;
        r.table = q.value(0).toString();
        r.event = q.value(1).toInt();
        r.key1 = q.value(2).toString();
        r.key2 = q.value(3).toString();
        r.key3 = q.value(4).toString();
        r.note1 = q.value(5).toString();
        r.note2 = q.value(6).toString();
        r.note3 = q.value(7).toString();
        r.userId = q.value(8).toString();
        r.userKey = q.value(9).toString();
        r.uniqueKey = q.value(10).toString();
        r.eventDate = AsDateTime(q.value(11));
        rows << r;
    }
    // Rows of one moment have no order of their own.
    std::sort(rows.begin(), rows.end(),
              [](const TLogRow& a, const TLogRow& b) { return a.Describe() < b.Describe(); });
    return rows;
}

inline QStringList Describe(const QList<TWant>& wants) {
    QStringList d;
    for (const TWant& w : wants)
        d << QStringLiteral("%1/%2 k1=%3 k2=%4 k3=%5 n1=%6 n2=%7")
                 .arg(w.table)
                 .arg(w.event)
                 .arg(w.key1, w.key2, w.key3, w.note1, w.note2);
    d.sort();
    return d;
}

inline QStringList Describe(const QList<TLogRow>& rows) {
    QStringList d;
    for (const TLogRow& r : rows)
        d << QStringLiteral("%1/%2 k1=%3 k2=%4 k3=%5 n1=%6 n2=%7")
                 .arg(r.table)
                 .arg(r.event)
                 .arg(r.key1, r.key2, r.key3, r.note1, r.note2);
    d.sort();
    return d;
}

inline QVariant Null() {
    return TFIRow::NullText();
}

// Test data written around the module: reports, persons and comments with
// the values the log notes of these tests show.
class TSeed {
public:
    explicit TSeed(TVhConnection& c) : FC(c), FRows(c) {}

    QString Report(const QString& fiNo, bool noLink = false, const QVariantMap& more = {}) {
        return FRows.Report(fiNo)
            .Set({{QStringLiteral("DATE"), QDate(2024, 3, 9)},
                  {QStringLiteral("TIME"), QStringLiteral("22:15")},
                  {QStringLiteral("REASON"), QStringLiteral("007")},
                  {QStringLiteral("HOUSENU"), QStringLiteral("   412")},
                  {QStringLiteral("QUAD"), QStringLiteral("N")},
                  {QStringLiteral("STREET"), QStringLiteral("MAIN ST")},
                  {QStringLiteral("CITY"), QStringLiteral("BROOKFIELD")},
                  {QStringLiteral("STATE"), QStringLiteral("OH")},
                  {QStringLiteral("ZIP"), QStringLiteral("44403")},
                  {QStringLiteral("OFFNAME"), QStringLiteral("HARLAN, MARGARET A")},
                  {QStringLiteral("OFFNO"), QStringLiteral("101")},
                  {QStringLiteral("MNINOLINK"), noLink}})
            .Set(more)
            .Insert();
    }
    QString Person(const QString& fiNo, const QString& keldid,
                   const QString& last = QStringLiteral("PRUITT")) {
        return FRows.Person(fiNo, keldid)
            .Set({{QStringLiteral("LNAME"), last},
                  {QStringLiteral("FNAME"), QStringLiteral("GORDON")},
                  {QStringLiteral("MNAME"), QStringLiteral("LEE")},
                  {QStringLiteral("SSN"), QStringLiteral("123-45-6789")},
                  {QStringLiteral("DOB"), QDate(1991, 3, 14)}})
            .Insert();
    }
    QString Comment(const QString& fiNo, const QString& text = QStringLiteral("Observed.")) {
        return FRows.Comment(fiNo, text).Insert();
    }
    int Count(const QString& sql, const QString& fiNo) {
        return FC.ExecScalar(sql, {{QStringLiteral("F"), fiNo}}).toInt();
    }
    int StoredNoLink(const QString& fiNo) {
        return Count(QStringLiteral("SELECT MNINOLINK FROM FI WHERE FINO = :F"), fiNo);
    }

private:
    TVhConnection& FC;
    TFIRows FRows;
};

// A workspace with the FI module made in its context.
struct TFIFixture {
    explicit TFIFixture(bool mobile)
        : ws(TTestWorkspaceOptions{.demo = false, .mobile = mobile}), ctx(ws.ProgramPath()) {
        ctx.Create(ctx.dtmFI);
        raw = ws.Connect(QStringLiteral("FI"));
        seed = std::make_unique<TSeed>(*raw);
    }
    TdtmFI& fi() { return *ctx.dtmFI; }
    TTestWorkspace ws;
    TFIContext ctx;
    std::unique_ptr<TVhConnection> raw;
    std::unique_ptr<TSeed> seed;
};

// The office and the mobile workspace of the FI logic tests, made on the
// fixed clock and in the short date format the tests are written for; the
// office module collects log events for kUser.  Make in initTestCase, Free in
// cleanupTestCase.
struct TFIWorkspacePair {
    void Make() {
        SetShortDateFormat(QStringLiteral("M/d/yyyy"));
        clock = std::make_unique<TFixedClock>(QDateTime(QDate(2024, 5, 14), QTime(10, 20, 30)));
        office = std::make_unique<TFIFixture>(false);
        mobile = std::make_unique<TFIFixture>(true);
        office->fi().StartPendingEvents(kUser, kUserKey);
    }
    void Free() {
        mobile.reset();
        office.reset();
        clock.reset();
        SetShortDateFormat(QString());
    }
    TFIFixture& operator()(bool isMobile) { return isMobile ? *mobile : *office; }

    std::unique_ptr<TFixedClock> clock;
    std::unique_ptr<TFIFixture> office;
    std::unique_ptr<TFIFixture> mobile;
};

// A new report number of the test program (each program has its workspaces).
inline QString NewFINo() {
    static int number = 0;
    return QStringLiteral("DPD24FIR%1").arg(++number, 6, 10, QLatin1Char('0'));
}

// Another workstation: its own connection to FI, to read and to try locks.
class TOtherWorkstation {
public:
    explicit TOtherWorkstation(const TTestWorkspace& ws)
        : FC(ws.Connect(QStringLiteral("FI"))), FLocks(VhLockProvider(FC->Backend())) {}

    // It could lock the row now (the lock is given back at once).
    bool CanLock(const QString& table, const QString& key) {
        try {
            FLocks.Release(*FC, FLocks.Take(*FC, QStringLiteral("FI"), table, key));
            return true;
        } catch (const EVhDBLockError&) {
            return false;
        }
    }

    // What it sees of a report: its rows, its log rows and the values the
    // tests change (CADNO, TITLE, COMMENTS; "-" for none).
    QString Report(const QString& fiNo) {
        auto value = [this, &fiNo](const char* sql) {
            const QVariant v = FC->ExecScalar(QLatin1String(sql), {{QStringLiteral("F"), fiNo}});
            return v.isNull() ? QStringLiteral("-") : v.toString();
        };
        return QStringLiteral("FI %1 FI_PER %2 FI_COM %3 log %4 | %5 %6 %7")
            .arg(value("SELECT COUNT(*) FROM FI WHERE FINO = :F"),
                 value("SELECT COUNT(*) FROM FI_PER WHERE FINO = :F"),
                 value("SELECT COUNT(*) FROM FI_COM WHERE FINO = :F"),
                 value("SELECT COUNT(*) FROM FI_LOG WHERE KEY1 = :F"),
                 value("SELECT MAX(CADNO) FROM FI WHERE FINO = :F"),
                 value("SELECT MAX(TITLE) FROM FI_PER WHERE FINO = :F"),
                 value("SELECT MAX(COMMENTS) FROM FI_COM WHERE FINO = :F"));
    }

    // Person and comment rows whose report is not stored.
    int Orphans() {
        return FC->ExecScalar(
                     QStringLiteral("SELECT COUNT(*) FROM FI_PER p WHERE NOT EXISTS (SELECT 1 FROM FI f "
                                    "WHERE f.FINO = p.FINO)"))
                   .toInt() +
               FC->ExecScalar(
                     QStringLiteral("SELECT COUNT(*) FROM FI_COM c WHERE NOT EXISTS (SELECT 1 FROM FI f "
                                    "WHERE f.FINO = c.FINO)"))
                   .toInt();
    }

private:
    std::unique_ptr<TVhConnection> FC;
    IVhLockProvider& FLocks;
};
