// Search strings and saved-search names without a window or database: the
// check that a search string passes before a frame applies any of it (page
// digit, mode flag, every entry and pair, nothing outside the entries), the
// summary of a search, and the names "Search N" with their duplicate rule.

#include "core/utDateFormat.h"
#include "logic/search/utFilter.h"
#include "logic/search/utSavedSearches.h"
#include "logic/search/utSearchState.h"

#include <QtTest>

namespace {

// Checks the search string and saved-search code as plain functions, with no window or database. A
// search string is a page digit, an advanced-mode digit and then filter entries. Each entry is
// framed by U+0002 and U+0003, and its filter name and name=value pairs are separated by U+001F.
// CheckSearchString validates such a string against a page description and a filter list and
// returns its parts; MakeSearchString must rebuild the same text. A refusal arrives as
// EConvertError, whose message contains the expected text. The remaining slots cover the search
// summary, the naming of saved searches and their keys.
const QChar STX(0x0002);
const QChar ETX(0x0003);
const QChar US(0x001F);

// Name and pairs are joined by US, e.g. FINO with Enabled=1 gives STX FINO US Enabled=1 ETX.
QString Entry(const QString& name, const QStringList& pairs) {
    return STX + name + US + pairs.join(US) + ETX;
}

// An enabled FI number filter searching ABC with Soundex off; it is the well-formed entry most bad
// strings are cut from.
QString FinoAbc() {
    return Entry(QStringLiteral("FINO"), {"Enabled=1", "FieldString=ABC", "UseSoundex=0"});
}

// The filters of the FI search, without controls.
void AddFIFilters(TFilterList& list) {
    // Group indexes 0 to 3 line up with the first four page captions: FI, Date, Officer, Location.
    auto text = [&](const char* field, int group) {
        auto* f = new TStringFilter(QString::fromLatin1(field));
        f->SetGroupIndex(group);
        list.Add(f);
    };
    text("FINO", 0);
    text("REASON", 0);
    auto* date = new TDateRangeFilter(QStringLiteral("DATE"), TDateRange{0, 0});
    date->SetGroupIndex(1);
    list.Add(date);
    text("OFFPERNO", 2);
    text("LTRIM(RTRIM(HOUSENU))", 3);
    text("STREET", 3);
}

// Five pages; the last (4) is the advanced page: only an advanced search may
// open it.
TSearchPages FivePages() {
    TSearchPages pages;
    pages.Count = 5;
    // Page 4 is refused unless advanced is true; every other index is allowed.
    pages.CanActivate = [](int index, bool advanced) { return index != 4 || advanced; };
    // Caption(4) is Advanced (9), the text quoted when that page is refused.
    pages.Caption = [](int index) {
        return QStringList{"FI (1)", "Date (2)", "Officer (3)", "Location (4)", "Advanced (9)"}.at(index);
    };
    return pages;
}

} // namespace

// No slot shares state with another: each builds its own filter list and pages.
class TestSearchState : public QObject {
    Q_OBJECT
private slots:
    // With M/d/yyyy, 1/31/2024 parses and 13/45/2024 is refused.
    void initTestCase() { SetShortDateFormat(QStringLiteral("M/d/yyyy")); }

    void goodStringsGiveTheirParts_data();
    void goodStringsGiveTheirParts();
    void badStringsAreRefusedWithTheirFault_data();
    void badStringsAreRefusedWithTheirFault();
    void theCheckChangesNoFilter();
    void aStringWrittenByTheListChecksOut();

    void summaryTitleAndLines_data();
    void summaryTitleAndLines();

    void nextSearchName_data();
    void nextSearchName();
    void nameTakenIgnoresCaseAndTheEntryItself();
    void programName_data();
    void programName();
    void savedSearchKeys();
};

// The first digit gives the page, the second the mode, and the rest is kept unchanged as the
// filter state; MakeSearchString must rebuild the exact text.
void TestSearchState::goodStringsGiveTheirParts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("advanced");
    QTest::addColumn<QString>("state");
    QTest::newRow("no criteria") << "00" << 0 << false << "";
    QTest::newRow("FI number") << "00" + FinoAbc() << 0 << false << FinoAbc();
    const QString dates = Entry(QStringLiteral("DATE"), {"Enabled=1", "FieldDateRange=1/1/2024,1/31/2024"});
    QTest::newRow("advanced page, two entries") << "41" + FinoAbc() + dates << 4 << true << FinoAbc() + dates;
    QTest::newRow("location page") << "30" + Entry("STREET", {"Enabled=1", "FieldString=MAIN"}) << 3 << false
                                   << Entry("STREET", {"Enabled=1", "FieldString=MAIN"});
    // Names and pair keys match in any letter case, and True or false count as Booleans, while the
    // state keeps them as written.
    QTest::newRow("names in any letter case")
        << "00" + Entry("fino", {"enabled=True", "fieldstring=X", "usesoundex=false"}) << 0 << false
        << Entry("fino", {"enabled=True", "fieldstring=X", "usesoundex=false"});
    // Everything after the first = is the value, quotes included, passed through as text.
    QTest::newRow("a value with = and quotes")
        << "30" + Entry("STREET", {"Enabled=1", "FieldString=a=b' OR 1=1 --"}) << 3 << false
        << Entry("STREET", {"Enabled=1", "FieldString=a=b' OR 1=1 --"});
    // A range may leave its start empty.
    QTest::newRow("only the end of a range")
        << "10" + Entry("DATE", {"Enabled=1", "FieldDateRange=,2/3/2024"}) << 1 << false
        << Entry("DATE", {"Enabled=1", "FieldDateRange=,2/3/2024"});
}

void TestSearchState::goodStringsGiveTheirParts() {
    QFETCH(QString, text);
    QFETCH(int, page);
    QFETCH(bool, advanced);
    QFETCH(QString, state);
    TFilterList list;
    AddFIFilters(list);
    const TSearchStringParts parts = CheckSearchString(text, FivePages(), list);
    QCOMPARE(parts.PageIndex, page);
    QCOMPARE(parts.Advanced, advanced);
    QCOMPARE(parts.FilterState, state);
    QCOMPARE(MakeSearchString(page, advanced, state), text);
}

void TestSearchState::badStringsAreRefusedWithTheirFault_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fault"); // a part of the message
    const QString fino = FinoAbc();
    // Fewer than two characters cannot hold both page and mode.
    QTest::newRow("empty") << ""
                           << "too short";
    QTest::newRow("one character") << "0"
                                   << "too short";
    QTest::newRow("page not a digit") << "X0" + fino << "does not begin with the number of its page";
    // A page character that is no digit is named by its code point, e.g. U+0002.
    QTest::newRow("page a control character") << QString(STX) + "0"
                                              << "U+0002";
    // Pages run from 0 to 4, so 5 is refused, and so is 9 even though a caption shows (9).
    QTest::newRow("page outside the pages") << "50" + fino << "names page 5";
    QTest::newRow("page 9") << "91"
                            << "names page 9";
    // Page 4 with mode 0 is refused by CanActivate, and the message quotes that page's caption.
    QTest::newRow("advanced page in a simple search") << "40" + fino << "\"Advanced (9)\"";
    // The mode is the single second character and must be 0 or 1; in 0True only T is read.
    QTest::newRow("mode not a Boolean") << "0x" + fino << "\"x\" is not 1";
    QTest::newRow("mode 2") << "02"
                            << "\"2\" is not 1";
    QTest::newRow("mode True spelled out") << "0True"
                                           << "\"T\" is not 1";
    // Enabled and UseSoundex take only Booleans, so yes and 2 are refused.
    QTest::newRow("Enabled not a Boolean")
        << "00" + Entry("FINO", {"Enabled=yes", "FieldString=ABC"}) << "\"yes\" is not a Boolean";
    QTest::newRow("UseSoundex not a Boolean")
        << "00" + Entry("FINO", {"Enabled=1", "UseSoundex=2"}) << "\"2\" is not a Boolean";
    // 13/45/2024 is no date in M/d/yyyy, and a range needs a comma.
    QTest::newRow("date not a date") << "10" +
                                            Entry("DATE", {"Enabled=1", "FieldDateRange=13/45/2024,1/1/2024"})
                                     << "\"13/45/2024\"";
    QTest::newRow("date range without comma")
        << "10" + Entry("DATE", {"Enabled=1", "FieldDateRange=1/1/2024"}) << "not a date range";
    // A name that no filter in the list has is refused and quoted.
    QTest::newRow("unknown filter") << "00" + Entry("PASSWORD", {"Enabled=1", "FieldString=x"})
                                    << "\"PASSWORD\"";
    // Pairs are checked against the kind of filter: a date filter has no FieldString.
    QTest::newRow("pair a date filter does not have")
        << "10" + Entry("DATE", {"Enabled=1", "FieldString=x"}) << "FieldString";
    QTest::newRow("piece without =") << "00" + Entry("FINO", {"Enabled"}) << "not a pair";
    QTest::newRow("entry without values") << "00" + QString(STX) + "FINO" + ETX << "has no values";
    // Dropping the last character removes the closing U+0003.
    QString cut = "00" + fino;
    cut.chop(1);
    QTest::newRow("cut off: no U+0003") << cut << "not closed";
    // Twelve characters end inside the first pair.
    QTest::newRow("cut in the middle") << ("00" + fino).left(12) << "not closed";
    QTest::newRow("U+0002 lost") << "00" + fino.mid(1) << "outside";
    // Without U+0002 the entry's text stands outside any entry, with or without its U+0003.
    QTest::newRow("both markers lost") << "00" + fino.mid(1, fino.size() - 2) << "outside";
    QTest::newRow("U+0003 without entry") << "00" + fino + ETX << "never opened";
    QTest::newRow("text between entries") << "00" + fino + "junk" + fino << "\"junk";
    // Eight characters of the second entry end inside Enabled, so that entry is never closed.
    QTest::newRow("second entry cut") << "00" + fino + fino.left(8) << "not closed";
}

// An accepted string fails the row; a refused one must carry the expected text in its message.
void TestSearchState::badStringsAreRefusedWithTheirFault() {
    QFETCH(QString, text);
    QFETCH(QString, fault);
    TFilterList list;
    AddFIFilters(list);
    try {
        CheckSearchString(text, FivePages(), list);
        QFAIL("the string was accepted");
    } catch (const EConvertError& e) {
        QVERIFY2(e.Message().contains(fault), qPrintable(e.Message()));
    }
}

// FINO holds KEEP before the check; the string's first entry would set NEW but a later date entry
// is bad, so nothing, not even the entries before it, may be applied.
void TestSearchState::theCheckChangesNoFilter() {
    TFilterList list;
    AddFIFilters(list);
    auto* fino = static_cast<TStringFilter*>(list.FindByFieldName("FINO"));
    fino->SetFieldString(QStringLiteral("KEEP"));
    fino->SetEnabled(true);
    const QString before = list.StateStr();
    // A good entry first, then a bad one: nothing of it is applied.
    const QString text = "00" + Entry("FINO", {"Enabled=1", "FieldString=NEW"}) +
                         Entry("STREET", {"Enabled=1", "FieldString=X"}) +
                         Entry("DATE", {"Enabled=1", "FieldDateRange=x,y"});
    QVERIFY_THROWS_EXCEPTION(EConvertError, CheckSearchString(text, FivePages(), list));
    QCOMPARE(list.StateStr(), before);
    QCOMPARE(fino->FieldString(), QStringLiteral("KEEP"));
}

// Field strings full of quotes, %, _, brackets, a backslash and a non-ASCII letter, written out by
// StateStr, must pass the check and load into a fresh list with the same state.
void TestSearchState::aStringWrittenByTheListChecksOut() {
    TFilterList list;
    AddFIFilters(list);
    for (const char* name : {"FINO", "STREET", "LTRIM(RTRIM(HOUSENU))"}) {
        auto* f = static_cast<TStringFilter*>(list.FindByFieldName(QString::fromLatin1(name)));
        f->SetFieldString(QStringLiteral("it's 100%_[x]\\ Zo\u00eb"));
        f->SetEnabled(true);
    }
    auto* date = static_cast<TDateRangeFilter*>(list.FindByFieldName("DATE"));
    date->SetFieldDateRange({DateToFilterValue(QDate(2024, 2, 1)), DateToFilterValue(QDate(2024, 2, 29))});
    date->SetEnabled(true);
    // Page 4 needs advanced set to true, per FivePages.
    const QString text = MakeSearchString(4, true, list.StateStr());
    const TSearchStringParts parts = CheckSearchString(text, FivePages(), list);
    TFilterList other;
    AddFIFilters(other);
    other.SetStateStr(parts.FilterState);
    QCOMPARE(other.StateStr(), list.StateStr());
}

// The title is the caption's text before its bracket, in capitals, followed by SEARCH. The rule
// under it is as long as the longest criteria line, e.g. 28 for the street line, and lines end
// with CR LF.
void TestSearchState::summaryTitleAndLines_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("criteria");
    QTest::addColumn<QString>("summary");
    const QString fi = QStringLiteral("FI Number      : ABC");
    QTest::newRow("FI page") << "FI (&1)" << fi << "FI SEARCH\r\n" + QString(fi.size(), '=') + "\r\n" + fi;
    const QString street = QStringLiteral("Street Name    : MAIN STREET");
    QTest::newRow("longest line decides")
        << "Advanced (&9)"
        << "FI Number      : A\r\n" + street
        << "ADVANCED SEARCH\r\n" + QString(28, '=') + "\r\nFI Number      : A\r\n" + street;
    QTest::newRow("no criteria") << "Location (&4)"
                                 << ""
                                 << "LOCATION SEARCH\r\n\r\n";
}

void TestSearchState::summaryTitleAndLines() {
    QFETCH(QString, caption);
    QFETCH(QString, criteria);
    QFETCH(QString, summary);
    QCOMPARE(SearchSummary(caption, criteria), summary);
}

// The next name is the lowest Search N not taken, compared without letter case; other text, a
// trailing space or a larger number takes no slot, so Search 10 and Search 1 with a space leave
// Search 1 free.
void TestSearchState::nextSearchName_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("next");
    QTest::newRow("empty list") << QStringList{} << "Search 1";
    QTest::newRow("a gap") << QStringList{"Search 1", "Search 3"} << "Search 2";
    QTest::newRow("letter case") << QStringList{"SEARCH 1", "search 2"} << "Search 3";
    QTest::newRow("other names") << QStringList{"Search 10", "Burglaries", "Search 1 "} << "Search 1";
    QTest::newRow("unordered") << QStringList{"Search 2", "Search 1", "Search 4"} << "Search 3";
}

void TestSearchState::nextSearchName() {
    QFETCH(QStringList, names);
    QFETCH(QString, next);
    QCOMPARE(NextSavedSearchName(names), next);
}

// The third argument is the index of the entry being renamed, which is skipped, or -1 for none;
// only a whole name counts, compared without case.
void TestSearchState::nameTakenIgnoresCaseAndTheEntryItself() {
    const QStringList names{"Search 1", "Burglaries"};
    QVERIFY(SavedSearchNameTaken(names, "BURGLARIES", -1));
    QVERIFY(SavedSearchNameTaken(names, "burglaries", 0));
    QVERIFY(!SavedSearchNameTaken(names, "burglaries", 1));
    QVERIFY(!SavedSearchNameTaken(names, "Burglaries 2", -1));
    QVERIFY(!SavedSearchNameTaken(names, "Search1", -1));
}

// The name is the file name without its last extension, in capitals; fi has none and gives FI.
void TestSearchState::programName_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "/opt/Varnholt.App/FI/fi"
                           << "FI";
    QTest::newRow("extension") << "/opt/app/FieldInterview.exe"
                               << "FIELDINTERVIEW";
    QTest::newRow("dots") << "/opt/app/my.prog.bin"
                          << "MY.PROG";
}

void TestSearchState::programName() {
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(SavedSearchProgramName(path), name);
}

// A new search gets a fresh 22-character key each time, while a stored one keeps the key, state
// and summary it was given.
void TestSearchState::savedSearchKeys() {
    const TVhSavedSearch a(QStringLiteral("00"), QStringLiteral("S"));
    const TVhSavedSearch b(QStringLiteral("00"), QStringLiteral("S"));
    QCOMPARE(a.UniqueKey().size(), 22);
    QVERIFY(a.UniqueKey() != b.UniqueKey());
    const TVhSavedSearch stored(QStringLiteral("41"), QStringLiteral("KEY"), QStringLiteral("SUM"));
    QCOMPARE(stored.UniqueKey(), QStringLiteral("KEY"));
    QCOMPARE(stored.StateStr(), QStringLiteral("41"));
    QCOMPARE(stored.Summary(), QStringLiteral("SUM"));
}

QTEST_GUILESS_MAIN(TestSearchState)
#include "tst_searchstate.moc"
