// The prefix filter with a range for the index: the range written after the
// LIKE on each back end, the bounds of a prefix (letters folded on SQLite,
// the text before the first wildcard, no range without an upper bound), and
// the conditions that keep the plain LIKE.  That the range never changes the
// rows is shown on real databases by the search frame's test (hostile text
// typed into the number and house-number boxes).

#include "db/VhDialect.h"
#include "logic/search/utPrefixRangeFilter.h"

#include <QtTest>

class TestPrefixRange : public QObject {
    Q_OBJECT
private slots:
    void condition_data();
    void condition();
    void plainLikeKept();
};

void TestPrefixRange::condition_data() {
    QTest::addColumn<int>("backend");
    QTest::addColumn<bool>("onSQLite");
    QTest::addColumn<bool>("onPostgres");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("range"); // what follows the LIKE inside the parentheses
    const int s = int(TVhBackend::SQLite);
    const int p = int(TVhBackend::PostgreSQL);
    const int m = int(TVhBackend::SQLServer);
    QTest::newRow("sqlite number") << s << true << false << "12"
                                   << " AND F >= '12' COLLATE NOCASE AND F < '13' COLLATE NOCASE";
    QTest::newRow("sqlite letters folded") << s << true << false << "DPD9"
                                           << " AND F >= 'dpd9' COLLATE NOCASE AND F < 'dpd:' COLLATE NOCASE";
    QTest::newRow("sqlite up to the wildcard") << s << true << false << "AB%C"
                                               << " AND F >= 'ab' COLLATE NOCASE AND F < 'ac' COLLATE NOCASE";
    QTest::newRow("sqlite quote doubled") << s << true << false << "O'B"
                                          << " AND F >= 'o''b' COLLATE NOCASE AND F < 'o''c' COLLATE NOCASE";
    QTest::newRow("sqlite switched off") << s << false << true << "12"
                                         << "";
    QTest::newRow("postgres off by default") << p << true << false << "DPD25"
                                             << "";
    QTest::newRow("postgres pattern operators") << p << false << true << "DPD25"
                                                << " AND F ~>=~ 'DPD25' AND F ~<~ 'DPD26'";
    QTest::newRow("postgres case kept") << p << false << true << "ab_"
                                        << " AND F ~>=~ 'ab' AND F ~<~ 'ac'";
    QTest::newRow("postgres quote doubled") << p << false << true << "O'"
                                            << " AND F ~>=~ 'O''' AND F ~<~ 'O('";
    QTest::newRow("postgres non-ASCII")
        << p << false << true << QString::fromUtf8("Zo\xc3\xab")
        << QString::fromUtf8(" AND F ~>=~ 'Zo\xc3\xab' AND F ~<~ 'Zo\xc3\xac'");
    QTest::newRow("wildcard first: no range") << p << true << true << "%12"
                                              << "";
    QTest::newRow("last character without successor") << s << true << true << QString(QChar(0xFFFF)) << "";
    QTest::newRow("sql server: never") << m << true << true << "12"
                                       << "";
}

void TestPrefixRange::condition() {
    QFETCH(int, backend);
    QFETCH(bool, onSQLite);
    QFETCH(bool, onPostgres);
    QFETCH(QString, value);
    QFETCH(QString, range);
    const TVhDialect& dialect = DialectFor(TVhBackend(backend));
    TPrefixRangeFilter f(QStringLiteral("F"));
    f.SetExactMatch(false);
    f.SetRangeOnSQLite(onSQLite);
    f.SetRangeOnPostgres(onPostgres);
    f.SetEnabled(true);
    f.SetFieldString(value);
    TStringFilter plain(QStringLiteral("F"));
    plain.SetExactMatch(false);
    plain.SetEnabled(true);
    plain.SetFieldString(value);
    const QString like = plain.FilterStr(dialect);
    QVERIFY(like.startsWith(QLatin1Char('(')) && like.endsWith(QLatin1Char(')')));
    QCOMPARE(f.FilterStr(dialect), like.left(like.size() - 1) + range + QLatin1Char(')'));
}

void TestPrefixRange::plainLikeKept() {
    // Exact matches, soundex, lists and empty values keep the plain condition.
    const TVhDialect& dialect = DialectFor(TVhBackend::SQLite);
    auto same = [&](const std::function<void(TStringFilter&)>& set) {
        TPrefixRangeFilter f(QStringLiteral("F"));
        TStringFilter plain(QStringLiteral("F"));
        for (TStringFilter* x : {static_cast<TStringFilter*>(&f), &plain}) {
            x->SetExactMatch(false);
            x->SetEnabled(true);
            x->SetFieldString(QStringLiteral("12"));
            set(*x);
        }
        return f.FilterStr(dialect) == plain.FilterStr(dialect);
    };
    QVERIFY(!same([](TStringFilter&) {}));
    QVERIFY(same([](TStringFilter& x) { x.SetExactMatch(true); }));
    QVERIFY(same([](TStringFilter& x) { x.SetUseSoundex(true); }));
    QVERIFY(same([](TStringFilter& x) { x.SetMultipleValues(true); }));
    QVERIFY(same([](TStringFilter& x) { x.SetFieldString(QString()); }));
}

QTEST_GUILESS_MAIN(TestPrefixRange)
#include "tst_prefixrange.moc"
