// Search filters: state strings (round trips, nesting, hostile values,
// damaged states), date-range normalisation, values, undo and list upkeep,
// and the control binding through the link interfaces.

#include "core/utClock.h"
#include "core/utDateFormat.h"
#include "support/tsFilterCorpus.h"
#include "tsFilterFixture.h"

// Qt Test case: each private slot is one test, and a slot ending in _data feeds rows to the slot
// of the same name, which QFETCH reads column by column.
class TestFilterState : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void stateOfOneFilter();
    void stateRoundTrip_data();
    void stateRoundTrip();
    void stateRefusesValuesItCannotKeep();
    void stateApplyRules();
    void stateApplyKeepsUnnamedFilters();
    void stateLoadingFlag();
    void damagedState_data();
    void damagedState();
    void damagedFilterState_data();
    void damagedFilterState();
    void stateThatTheControlsCannotHoldIsRefused_data();
    void stateThatTheControlsCannotHoldIsRefused();

    void dateNormalisation_data();
    void dateNormalisation();
    void dateDefaultRangeIsCurrentYear();

    void modifiedAndUndo();
    void resetValue();
    void listMaintenance();
    void listGroupsAndResets();

    void controlsString();
    void controlsLookupAndMapped();
    void controlsEnabledCheckBox();
    void controlsDates();
    void controlsEventsAndGuards();
};

void TestFilterState::initTestCase() {
    // The expected texts below depend on this format, for example
    // "FieldDateRange=12/30/1899,1/31/2020" and the message "is not a date in the format
    // M/d/yyyy".
    SetShortDateFormat(QStringLiteral("M/d/yyyy"));
}

void TestFilterState::init() {
    // Runs before every test and clears the shared maximum title length, so titles from one test
    // cannot affect the next.
    TFilter::ResetMaxFieldTitleLength();
}

// --- state strings ------------------------------------------------------------------

void TestFilterState::stateOfOneFilter() {
    TFilterList list;
    auto* fino = new TStringFilter(QStringLiteral("FINO"));
    fino->SetExactMatch(false);
    // The list takes the raw pointer. listMaintenance shows that a list frees the filters it
    // holds, so nothing is deleted here.
    list.Add(fino);
    fino->SetEnabled(true);
    fino->SetFieldString(QStringLiteral("ABC"));
    // In a list's state, STX and ETX wrap each saved filter. US follows the name and ends each
    // pair. The pairs come in the order Enabled, FieldString, UseSoundex.
    const QString expected = STX + QStringLiteral("FINO") + US + QStringLiteral("Enabled=1") + US +
                             QStringLiteral("FieldString=ABC") + US + QStringLiteral("UseSoundex=0") + ETX;
    QCOMPARE(list.StateStr(), expected);
    fino->SetUseSoundex(true);
    QVERIFY(list.StateStr().contains(QStringLiteral("UseSoundex=1")));

    TBaseDateRangeFilter date(QStringLiteral("DATE"), TDateRange{});
    date.SetFieldDateRange({0, D(2020, 1, 31)});
    // A filter's own StateStr has no STX, name or ETX framing. A zero "from" date is written as
    // 12/30/1899, and the empty range given to the constructor starts the filter disabled.
    QCOMPARE(date.StateStr(),
             QStringLiteral("Enabled=0") + US + QStringLiteral("FieldDateRange=12/30/1899,1/31/2020"));

    // Disabled filters and filters without a condition are not saved.
    fino->SetFieldString(QString());
    // An empty FieldString is no condition, so the list's only filter is skipped and the whole
    // state is empty.
    QCOMPARE(list.StateStr(), QString());
    fino->SetFieldString(QStringLiteral("A"));
    fino->SetEnabled(false);
    QCOMPARE(list.StateStr(), QString());
}

// clang-format off
void TestFilterState::stateRoundTrip_data() {
    QTest::addColumn<QString>("fino");
    QTest::addColumn<QString>("street");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<bool>("soundex");
    QTest::newRow("plain") << "ABC" << "MAIN" << D(2020, 1, 1) << D(2020, 1, 31) << false;
    // Only the "to" half is set and soundex is on. The round trip must keep the zero "from" date
    // and the flag.
    QTest::newRow("soundex, only to date") << "ABC" << "MAYN" << 0.0 << D(2021, 2, 28) << true;
    // Street gets an empty value, so its entry is not written. The loaded list must leave street
    // disabled with soundex off.
    QTest::newRow("no date") << "X" << "" << 0.0 << 0.0 << false;
    // Values that read like pairs must stay inside FieldString and must not set Enabled or
    // UseSoundex on loading.
    QTest::newRow("pair text inside value") << "Enabled=0" << "UseSoundex=1" << D(1999, 12, 31) << D(2000, 1, 1) << false;
    // Balanced STX…ETX nesting inside a value is kept. This is unlike the unbalanced values that
    // stateRefusesValuesItCannotKeep expects StateStr to refuse.
    QTest::newRow("nested state as value")
        << Entry(QStringLiteral("FINO"), {QStringLiteral("Enabled=1"), QStringLiteral("FieldString=Q")})
        << STX + QStringLiteral("a") + STX + US + ETX + US + ETX << D(2020, 5, 5) << D(2020, 5, 5) << true;
    int i = 0;
    for (const QString& v : HostileFilterValues()) {
        // Only values that IsFilterStateSafe accepts can make the round trip. The others must
        // throw, as the refusal test checks.
        if (!IsFilterStateSafe(v))
            continue;
        // Both text filters get the same hostile value, and soundex alternates so both settings
        // are covered. i counts added rows only, so the row names have no gaps.
        QTest::addRow("hostile %d", i) << v << v << D(2020, 1, 1) << D(2020, 12, 31) << (i % 2 == 0);
        ++i;
    }
}
// clang-format on

void TestFilterState::stateRoundTrip() {
    QFETCH(QString, fino);
    QFETCH(QString, street);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(bool, soundex);
    TFiList a;
    a.fino->SetEnabled(true);
    a.fino->SetFieldString(fino);
    a.street->SetEnabled(true);
    a.street->SetFieldString(street);
    a.street->SetUseSoundex(soundex);
    a.date->SetEnabled(true);
    a.date->SetFieldDateRange({from, to});
    a.officer->SetEnabled(true); // no value: not saved
    const QString state = a.list.StateStr();

    TFiList b;
    // SetStateStr must step over anything before the first STX. stateApplyRules shows that text
    // outside entries is dropped.
    b.list.SetStateStr(QStringLiteral("01") + state); // the search frame's two leading characters
    QCOMPARE(b.fino->FieldString(), fino);
    QCOMPARE(b.street->FieldString(), street);
    // Street is saved only when its value is non-empty. Otherwise b keeps its fresh street, which
    // is not enabled.
    QCOMPARE(b.street->Enabled(), !street.isEmpty());
    QCOMPARE(b.street->UseSoundex(), !street.isEmpty() && soundex);
    // The state holds whole days in M/d/yyyy, so the loaded range equals the written one with any
    // fraction of a day dropped.
    QCOMPARE(b.date->FieldDateRange(), (TDateRange{std::trunc(from), std::trunc(to)}));
    QVERIFY(!b.officer->Enabled());
    // Writing the loaded list again must give the identical text, so saving and loading are
    // inverses for these values.
    QCOMPARE(b.list.StateStr(), state);
    // For each back end S, P and M, the loaded list must build the same SQL as the source, so the
    // search is unchanged.
    for (TVhBackend be : {S, P, M})
        QCOMPARE(b.list.FilterStr(Sql(be)), a.list.FilterStr(Sql(be)));
    // Loading marks the filters named in the state as in use. Officer was not written, so it stays
    // unused.
    QCOMPARE(b.fino->FilterInUse(), true);
    QCOMPARE(b.officer->FilterInUse(), false);
}

void TestFilterState::stateRefusesValuesItCannotKeep() {
    // Each value either has unbalanced framing or a US that would end FieldString early. StateStr
    // must throw EConvertError instead of writing a state that would load differently.
    for (const QString& v : {QString(ETX), QString(US) + QStringLiteral("UseSoundex=1"), QString(STX),
                             QStringLiteral("a") + ETX + STX + QStringLiteral("b")}) {
        QVERIFY(!IsFilterStateSafe(v));
        TFiList fi;
        fi.fino->SetEnabled(true);
        fi.fino->SetFieldString(v);
        QVERIFY_THROWS_EXCEPTION(EConvertError, fi.list.StateStr());
    }
    // A filter name must not hold a control character either.
    TFilterList list;
    // Names are written between STX and the first US, so a US inside a name would split the entry
    // on loading.
    auto* f = new TStringFilter(QStringLiteral("A") + US + QStringLiteral("B"));
    f->SetEnabled(true);
    f->SetFieldString(QStringLiteral("x"));
    list.Add(f);
    QVERIFY_THROWS_EXCEPTION(EConvertError, list.StateStr());
}

void TestFilterState::stateApplyRules() {
    TFiList fi;
    // Names compare without regard to case; True/False are Booleans too; the
    // first pair of a name gives the value for every pair of that name.
    fi.list.SetStateStr(
        Entry(QStringLiteral("fino"), {QStringLiteral("enabled=TRUE"), QStringLiteral("FIELDSTRING=A"),
                                       QStringLiteral("fieldstring=B"), QStringLiteral("usesoundex=false")}) +
        QStringLiteral("text between entries is dropped") +
        Entry(QStringLiteral("DATE"),
              {QStringLiteral("Enabled=1"), QStringLiteral("FieldDateRange=1/1/2020,")}));
    QVERIFY(fi.fino->Enabled());
    QCOMPARE(fi.fino->FieldString(), QStringLiteral("A"));
    // "usesoundex=false" is matched without regard to case, and False is read as a Boolean.
    QVERIFY(!fi.fino->UseSoundex());
    // An empty half is a date that is not given; the range is normalised.
    QCOMPARE(fi.date->FieldDateRange(), (TDateRange{D(2020, 1, 1), D(2020, 1, 1)}));

    // Empty pieces are dropped; ISO dates are read too.
    fi.list.SetStateStr(STX + QStringLiteral("DATE") + US + US +
                        QStringLiteral("FieldDateRange=2020-02-01,2/3/2020") + US + ETX);
    // One range may mix an ISO date with a short-format date.
    QCOMPARE(fi.date->FieldDateRange(), (TDateRange{D(2020, 2, 1), D(2020, 2, 3)}));
    // The FINO entry is gone: its value was reset, its Enabled kept.
    QCOMPARE(fi.fino->FieldString(), QString());
    QVERIFY(fi.fino->Enabled());
}

void TestFilterState::stateApplyKeepsUnnamedFilters() {
    TFilterList list;
    auto* a = new TStringFilter(QStringLiteral("A"));
    // The second argument is the default value that a reset restores, as plain shows by returning
    // to "dp".
    auto* masked = new TStringFilter(QStringLiteral("M"), QStringLiteral("dm"));
    auto* search = new TStringFilter(QStringLiteral("S"), QStringLiteral("ds"));
    auto* plain = new TStringFilter(QStringLiteral("P"), QStringLiteral("dp"));
    masked->SetMask(true);
    search->SetFilterType(ftSearch);
    for (TStringFilter* f : {a, masked, search, plain}) {
        list.Add(f);
        f->SetEnabled(true);
        f->SetFieldString(QStringLiteral("v"));
        f->SetFilterInUse(true);
    }
    // Only A is named. The other three show which of the unnamed filters the load resets.
    list.SetStateStr(
        Entry(QStringLiteral("A"), {QStringLiteral("Enabled=1"), QStringLiteral("FieldString=new")}));
    QCOMPARE(a->FieldString(), QStringLiteral("new"));
    QVERIFY(a->FilterInUse());
    QCOMPARE(masked->FieldString(), QStringLiteral("v")); // masked: kept
    QVERIFY(masked->FilterInUse());
    QCOMPARE(search->FieldString(), QStringLiteral("v")); // not ftFilter: kept
    // Plain is the only unnamed filter that is both unmasked and of type ftFilter. Its value
    // returns to the constructor default and FilterInUse is cleared.
    QCOMPARE(plain->FieldString(), QStringLiteral("dp")); // reset to its default
    QVERIFY(!plain->FilterInUse());
    QVERIFY(plain->Enabled()); // Enabled kept
}

void TestFilterState::stateLoadingFlag() {
    TProbeFilter f(QStringLiteral("X"));
    QVERIFY(!f.LoadingState());
    f.SetStateStr(QStringLiteral("Enabled=1") + US + QStringLiteral("FieldString=a"));
    // TProbeFilter records LoadingState during each pair's SetStateValue call. Two pairs give two
    // entries, both true, and the flag is cleared afterwards.
    QCOMPARE(f.loadingSeen, (QList<bool>{true, true}));
    QVERIFY(!f.LoadingState());
    // A known name returns true and an unknown name returns false. A known name with a value it
    // cannot read throws instead.
    QVERIFY(f.SetStateValue(QStringLiteral("UseSoundex"), QStringLiteral("1")));
    QVERIFY(!f.SetStateValue(QStringLiteral("Other"), QStringLiteral("1")));
    QVERIFY_THROWS_EXCEPTION(EConvertError, f.SetStateValue(QStringLiteral("Enabled"), QStringLiteral("2")));
}

// clang-format off
void TestFilterState::damagedState_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("message");
    // Each row starts with a valid FINO entry. damagedState checks that even this entry is not
    // applied when a later entry is bad.
    const QString good = Entry(QStringLiteral("FINO"), {QStringLiteral("Enabled=1"), QStringLiteral("FieldString=NEW")});
    QTest::newRow("bad Boolean") << good + Entry(QStringLiteral("STREET"), {QStringLiteral("Enabled=yes")})
                                 << "\"yes\" is not a Boolean value (1, 0, True or False) for Enabled";
    // Only the end of the message is checked, to show that UseSoundex values are checked as
    // Booleans like Enabled.
    QTest::newRow("bad soundex flag") << good + Entry(QStringLiteral("STREET"), {QStringLiteral("UseSoundex=2")})
                                      << "for UseSoundex";
    // Month 13 and day 45 do not parse, and the message quotes the first half as given.
    QTest::newRow("bad date") << good + Entry(QStringLiteral("DATE"), {QStringLiteral("FieldDateRange=13/45/2020,1/1/2021")})
                              << "\"13/45/2020\" is not a date in the format M/d/yyyy";
    QTest::newRow("bad second date") << good + Entry(QStringLiteral("DATE"), {QStringLiteral("FieldDateRange=1/1/2020,soon")})
                                     << "\"soon\" is not a date";
    QTest::newRow("date range without comma")
        << good + Entry(QStringLiteral("DATE"), {QStringLiteral("FieldDateRange=1/1/2020")}) << "is not a date range";
    QTest::newRow("unknown filter") << good + Entry(QStringLiteral("NOSUCH"), {QStringLiteral("Enabled=1")})
                                    << "names the filter \"NOSUCH\", which this search does not have";
    QTest::newRow("unknown pair") << good + Entry(QStringLiteral("STREET"), {QStringLiteral("Enabld=1")})
                                  << "has no value named \"Enabld\"";
    // DATE is a date filter, so the pair names it accepts depend on the filter's kind. FieldString
    // belongs to string filters.
    QTest::newRow("pair of another kind") << good + Entry(QStringLiteral("DATE"), {QStringLiteral("FieldString=x")})
                                          << "has no value named \"FieldString\"";
    QTest::newRow("pair without =") << good + Entry(QStringLiteral("STREET"), {QStringLiteral("Enabled")})
                                    << "\"Enabled\" is not a pair Name=Value";
    // A name with no US after it leaves the entry without any pairs.
    QTest::newRow("entry without state") << good + STX + QStringLiteral("STREET") + ETX << "has no filter state";
    QTest::newRow("entry not closed") << good + STX + QStringLiteral("STREET") + US + QStringLiteral("Enabled=1")
                                      << "ends inside an entry";
    // The inner STX…ETX closes only the nested entry. The outer FINO entry still has no ETX when
    // the text ends.
    QTest::newRow("truncated inside nesting") << good + STX + QStringLiteral("FINO") + US + QStringLiteral("FieldString=") +
                                                     STX + QStringLiteral("x") + ETX
                                              << "ends inside an entry";
    // U+0003 is ETX, the closing character that has no open entry here.
    QTest::newRow("close without open") << good + ETX << "closes an entry (U+0003) that was never opened";
}
// clang-format on

void TestFilterState::damagedState() {
    QFETCH(QString, state);
    QFETCH(QString, message);
    TFiList fi;
    fi.fino->SetEnabled(true);
    fi.fino->SetFieldString(QStringLiteral("KEEP"));
    fi.street->SetFieldString(QStringLiteral("ELM"));
    fi.date->SetFieldDateRange({D(2020, 3, 1), D(2020, 3, 2)});
    // SetModified(false) also takes the undo snapshot (see modifiedAndUndo), so the list starts
    // settled and unmodified.
    fi.list.SetModified(false);
    // The snapshot is taken before the load. The check after the catch then shows that a refused
    // state changes no filter, not even the good FINO entry.
    const QString before = Snapshot(fi.list);
    try {
        fi.list.SetStateStr(state);
        QFAIL("a damaged state was accepted");
    } catch (const EConvertError& e) {
        // QVERIFY2 prints the actual message when it lacks the expected part.
        QVERIFY2(e.Message().contains(message), qPrintable(e.Message()));
    }
    QCOMPARE(Snapshot(fi.list), before); // nothing applied, nothing reset
}

// clang-format off
void TestFilterState::damagedFilterState_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("message");
    QTest::newRow("bad Boolean after good pairs") << QStringLiteral("FieldString=NEW") + US + QStringLiteral("Enabled=2")
                                                  << "\"2\" is not a Boolean value";
    // Inside a single filter's state there is no outer entry, so an open STX is reported as a
    // nested entry that does not end.
    QTest::newRow("unbalanced nesting") << QStringLiteral("FieldString=") + STX + QStringLiteral("x") << "ends inside a nested entry";
    QTest::newRow("close without open") << QStringLiteral("FieldString=x") + ETX << "never opened";
    // A pair must have a name before the "=".
    QTest::newRow("empty name") << QStringLiteral("=x") << "is not a pair Name=Value";
}
// clang-format on

void TestFilterState::damagedFilterState() {
    QFETCH(QString, state);
    QFETCH(QString, message);
    TStringFilter f(QStringLiteral("FINO"));
    f.SetFieldString(QStringLiteral("KEEP"));
    f.SetModified(false);
    try {
        f.SetStateStr(state);
        QFAIL("a damaged state was accepted");
    } catch (const EConvertError& e) {
        QVERIFY2(e.Message().contains(message), qPrintable(e.Message()));
        // The message must quote the filter's name, so the user can tell which filter's state
        // failed.
        QVERIFY2(e.Message().contains(QLatin1String("\"FINO\"")), qPrintable(e.Message()));
    }
    QCOMPARE(f.FieldString(), QStringLiteral("KEEP"));
    // In the first row, FieldString=NEW came before the bad Enabled=2, yet neither was applied.
    // All pairs are checked before any is set.
    QVERIFY(!f.Enabled());
    QVERIFY(!f.Modified());
    // LoadingState is cleared even when the load throws.
    QVERIFY(!f.LoadingState());
}

// --- date ranges --------------------------------------------------------------------

// clang-format off
// A value that a bound control could not hold as it is, or that no search
// can use, refuses the whole state: the message names the criterion by its
// title and the value, and no filter changes.
void TestFilterState::stateThatTheControlsCannotHoldIsRefused_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("asked"); // what the officer's control was asked, or empty
    // The fake combo refuses "120" with the given reason, and it records what it was asked as
    // "value 120".
    QTest::newRow("code not in the list")
        << Entry(QStringLiteral("OFFPERNO"), {QStringLiteral("Enabled=1"), QStringLiteral("FieldString=120")})
        << "The criterion \"Officer Name\" holds \"120\", which is not in its list."
        << "value 120";
    // A lone surrogate is refused before any control is asked, and the message shows it as
    // <U+D800>.
    QTest::newRow("lone surrogate, no control asked")
        << Entry(QStringLiteral("STREET"), {QStringLiteral("Enabled=1"), QStringLiteral("FieldString=A") + QChar(0xD800)})
        << "The criterion \"Street Name\" holds \"A<U+D800>\", which has a broken character (a lone UTF-16 "
           "surrogate, U+D800)."
        << "";
    QTest::newRow("NUL")
        << Entry(QStringLiteral("OFFPERNO"), {QStringLiteral("Enabled=1"), QStringLiteral("FieldString=1") + QChar(0)})
        << "The criterion \"Officer Name\" holds \"1<U+0000>\", which has a NUL character (U+0000)."
        << "";
    // The text parses, but 1850 is before the first date the bound pickers take, so the whole
    // state is refused.
    QTest::newRow("date the control cannot show")
        << Entry(QStringLiteral("DATE"), {QStringLiteral("Enabled=1"), QStringLiteral("FieldDateRange=1/1/1850,1/31/2020")})
        << "The criterion \"Date\" holds \"1/1/1850,1/31/2020\", which is before its first date."
        << "";
}

void TestFilterState::stateThatTheControlsCannotHoldIsRefused() {
    QFETCH(QString, entry);
    QFETCH(QString, message);
    QFETCH(QString, asked);
    TFiList fi;
    // A lookup combo with UseLookupValue set is asked about the value, not the text, which is what
    // the asked column records.
    auto officer = std::make_unique<TFakeEdit>(IFilterEditControl::ekLookupCombo);
    officer->refused = QStringLiteral("120");
    officer->refusal = QStringLiteral("is not in its list");
    // The filter takes ownership of the control. officerEdit is kept to inspect the fake
    // afterwards and stays valid while fi lives.
    TFakeEdit* officerEdit = officer.get();
    fi.officer->SetUseLookupValue(true);
    fi.officer->SetCustomEdit(std::move(officer));
    fi.date->SetFromDatePicker(std::make_unique<TFakeDate>());
    fi.date->SetToDatePicker(std::make_unique<TFakeDate>());
    fi.street->SetFieldString(QStringLiteral("KEEP"));
    fi.street->SetEnabled(true);
    // Street has a value and is enabled, so the snapshot would show it if the refused load reset
    // filters that it does not name.
    const QString before = Snapshot(fi.list);
    const QString good = Entry(QStringLiteral("FINO"), {QStringLiteral("Enabled=1"), QStringLiteral("FieldString=NEW")});
    try {
        fi.list.SetStateStr(good + entry);
        QFAIL("the state was applied");
    } catch (const EConvertError& e) {
        // The whole message is compared, including the criterion's title and the quoted value.
        QCOMPARE(e.Message(), message);
    }
    QCOMPARE(Snapshot(fi.list), before);
    // Rows refused before any control is consulted expect an empty list.
    QCOMPARE(officerEdit->asked.join(QLatin1Char(',')), asked);
    // The same value, held by the control, is applied.
    officerEdit->refused.clear();
    fi.list.SetStateStr(good + Entry(QStringLiteral("OFFPERNO"), {QStringLiteral("Enabled=1"), QStringLiteral("FieldString=120")}));
    QCOMPARE(fi.officer->FieldString(), QStringLiteral("120"));
}

void TestFilterState::dateNormalisation_data() {
    QTest::addColumn<double>("oldFrom");
    QTest::addColumn<double>("oldTo");
    QTest::addColumn<double>("newFrom");
    QTest::addColumn<double>("newTo");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    const double d1 = D(2020, 1, 1), d10 = D(2020, 1, 10), d20 = D(2020, 1, 20), d31 = D(2020, 1, 31);
    QTest::newRow("in order") << d1 << d31 << d10 << d20 << d10 << d20;
    QTest::newRow("same day") << d1 << d31 << d10 << d10 << d10 << d10;
    // When the range comes out reversed, the half that changed keeps its value and the other half
    // takes it. Here only "to" moved, to day 1, so "from" becomes day 1 too.
    QTest::newRow("to moved before from") << d10 << d31 << d10 << d1 << d1 << d1;
    // Only "from" moved, to day 20, past "to" at day 10, so "to" becomes day 20.
    QTest::newRow("from moved after to") << d1 << d10 << d20 << d10 << d20 << d20;
    // Both halves moved, giving (31, 20). "From" wins and the range becomes (31, 31).
    QTest::newRow("both moved") << d1 << d10 << d31 << d20 << d31 << d31;
    // Clearing "to" to 0 makes it the changed half below "from", so "from" becomes 0 as well.
    QTest::newRow("to cleared") << d10 << d20 << d10 << 0.0 << 0.0 << 0.0;
    // A "from" with no "to" gives a one-day range, just as "FieldDateRange=1/1/2020," does in
    // stateApplyRules.
    QTest::newRow("from given, no to") << 0.0 << 0.0 << d10 << 0.0 << d10 << d10;
}
// clang-format on

void TestFilterState::dateNormalisation() {
    QFETCH(double, oldFrom);
    QFETCH(double, oldTo);
    QFETCH(double, newFrom);
    QFETCH(double, newTo);
    QFETCH(double, from);
    QFETCH(double, to);
    TBaseDateRangeFilter f(QStringLiteral("DATE"), TDateRange{oldFrom, oldTo});
    // The range given to the constructor is the starting value and does not count as a change.
    QVERIFY(!f.Modified());
    f.SetFieldDateRange({newFrom, newTo});
    QCOMPARE(f.FieldDateRange(), (TDateRange{from, to}));
    // Every row sets Modified, even when the new range needs no change in order.
    QVERIFY(f.Modified());
}

void TestFilterState::dateDefaultRangeIsCurrentYear() {
    TFixedClock clock(QDateTime(QDate(2024, 6, 15), QTime(10, 0)));
    TBaseDateRangeFilter f(QStringLiteral("DATE"));
    // With the clock fixed on 15 June 2024, the default range is the whole of 2024.
    QCOMPARE(f.DefaultDateRange(), (TDateRange{D(2024, 1, 1), D(2024, 12, 31)}));
    QCOMPARE(f.FieldDateRange(), f.DefaultDateRange());
    f.SetFieldDateRange({D(2020, 1, 1), D(2020, 1, 2)});
    // ResetValue returns to the default range, not to the range set before it.
    f.ResetValue();
    QCOMPARE(f.FieldDateRange(), (TDateRange{D(2024, 1, 1), D(2024, 12, 31)}));
}

// --- values, undo, list maintenance --------------------------------------------------

void TestFilterState::modifiedAndUndo() {
    TStringFilter f(QStringLiteral("F"), QStringLiteral("def"));
    QVERIFY(!f.Modified());
    f.SetFieldString(QStringLiteral("one"));
    f.SetEnabled(true);
    QVERIFY(f.Modified());
    f.SetModified(false); // snapshot: "one", enabled
    f.SetFieldString(QStringLiteral("two"));
    f.SetEnabled(false);
    // UndoChanges restores both the value and Enabled from the last SetModified(false), and clears
    // Modified.
    f.UndoChanges();
    QCOMPARE(f.FieldString(), QStringLiteral("one"));
    QVERIFY(f.Enabled());
    QVERIFY(!f.Modified());

    // The range is given as raw day numbers. Undo returns to the range from construction, since
    // SetModified(false) was never called.
    TBaseDateRangeFilter d(QStringLiteral("D"), TDateRange{1, 2});
    d.SetFieldDateRange({3, 4});
    d.UndoChanges(); // the snapshot of construction
    QCOMPARE(d.FieldDateRange(), (TDateRange{1, 2}));

    TFiList fi;
    QVERIFY(!fi.list.Modified());
    fi.street->SetFieldString(QStringLiteral("X"));
    QVERIFY(fi.list.Modified());
    fi.list.SetModified(false);
    fi.street->SetFieldString(QStringLiteral("Y"));
    // UndoAllChanges undoes every filter, taking street back to "X", the value at the list's
    // SetModified(false).
    fi.list.UndoAllChanges();
    QCOMPARE(fi.street->FieldString(), QStringLiteral("X"));
    QVERIFY(!fi.list.Modified());
}

void TestFilterState::resetValue() {
    TStringFilter f(QStringLiteral("F"), QStringLiteral("def"));
    f.SetDefaultUseSoundex(true);
    f.SetEnabled(true);
    f.SetFieldString(QStringLiteral("x"));
    f.ResetValue();
    QCOMPARE(f.FieldString(), QStringLiteral("def"));
    QVERIFY(f.UseSoundex());
    QVERIFY(f.Enabled());
    f.SetEnabled(false);
    f.SetDefaultEnabled(true);
    f.SetEnabledToDefault();
    QVERIFY(f.Enabled());
}

void TestFilterState::listMaintenance() {
    TBaseFilterList list;
    bool freedA = false, freedB = false, freedC = false;
    auto* a = new TProbeFilter(QStringLiteral("Alpha"), &freedA);
    auto* b = new TProbeFilter(QStringLiteral("Beta"), &freedB);
    // Add returns the new item's index.
    QCOMPARE(list.Add(a), 0);
    // Inserting at 0 moves a to index 1.
    list.Insert(0, b);
    QCOMPARE(list.IndexOf(a), 1);
    QCOMPARE(list.Items(0), b);
    // The name lookup ignores case, and a missing name gives nullptr.
    QCOMPARE(list.FindByFieldName(QStringLiteral("ALPHA")), a);
    QCOMPARE(list.FindByFieldName(QStringLiteral("Gamma")), nullptr);
    // Remove returns the removed item's index and frees the filter.
    QCOMPARE(list.Remove(b), 0);
    QVERIFY(freedB);
    QCOMPARE(list.Count(), 1);
    // SetItem frees the filter it replaces, which here is a.
    list.SetItem(0, new TProbeFilter(QStringLiteral("Gamma"), &freedC));
    QVERIFY(freedA);
    QCOMPARE(list.Items(0)->FieldName(), QStringLiteral("Gamma"));
    // An index past the end throws, and so does adding a null filter.
    QVERIFY_THROWS_EXCEPTION(Exception, list.Items(1));
    QVERIFY_THROWS_EXCEPTION(Exception, list.Add(nullptr));
    // Gamma is still held by the list, so it has not been freed.
    QVERIFY(!freedC);
    bool freed = false;
    auto* owner = new TBaseFilterList();
    owner->Add(new TProbeFilter(QStringLiteral("X"), &freed));
    // Deleting the list frees every filter it still holds.
    delete owner;
    QVERIFY(freed);
}

void TestFilterState::listGroupsAndResets() {
    TFiList fi;
    // No group is enabled in a fresh TFiList.
    QVERIFY(!fi.list.GetGroupsEnabled({0, 3}));
    fi.list.SetGroupsEnabled({3}, true);
    // Enabling group 3 turns on number and street but leaves fino off.
    QVERIFY(fi.number->Enabled() && fi.street->Enabled() && !fi.fino->Enabled());
    // The result is true once group 3 is on, although fino is still off.
    QVERIFY(fi.list.GetGroupsEnabled({0, 3}));
    fi.list.SetGroupsEnabledToDefault({0});
    // Each filter takes its own default: fino and reason come out enabled, officer does not.
    QVERIFY(fi.fino->Enabled() && fi.reason->Enabled() && !fi.officer->Enabled());
    fi.list.SetEnabled(false);
    QVERIFY(!fi.list.Enabled());

    fi.fino->SetFieldString(QStringLiteral("A"));
    fi.street->SetFieldString(QStringLiteral("B"));
    // Only group 3 is reset, so street loses its value and fino keeps "A".
    fi.list.ResetGroupsValues({3});
    QCOMPARE(fi.street->FieldString(), QString());
    QCOMPARE(fi.fino->FieldString(), QStringLiteral("A"));
    // ResetAllValues resets only filters whose type is in the given set.
    fi.list.ResetAllValues({ftSearch}); // no filter of that kind
    QCOMPARE(fi.fino->FieldString(), QStringLiteral("A"));
    fi.list.ResetAllValues({ftFilter});
    QCOMPARE(fi.fino->FieldString(), QString());
    // With every ftFilter value reset, the list reports no ftFilter condition.
    QVERIFY(!fi.list.IsFiltered({ftFilter}));
}

// --- controls -------------------------------------------------------------------------

void TestFilterState::controlsString() {
    TStringFilter f(QStringLiteral("FINO"));
    auto* edit = new TFakeEdit();
    edit->enabled = true;
    f.SetCustomEdit(std::unique_ptr<IFilterEditControl>(edit));
    QVERIFY(!edit->enabled); // binding gives the control the filter's state
    f.SetEnabled(true);
    QVERIFY(edit->enabled);

    edit->text = QStringLiteral("ABC");
    // UpdateFromControls copies the edit's text into FieldString, and UpdateControls copies it
    // back.
    f.UpdateFromControls();
    QCOMPARE(f.FieldString(), QStringLiteral("ABC"));
    f.SetFieldString(QStringLiteral("XYZ"));
    f.UpdateControls();
    QCOMPARE(edit->text, QStringLiteral("XYZ"));

    auto* sx = new TFakeCheck();
    f.SetSoundexCheckBox(std::unique_ptr<IFilterCheckControl>(sx));
    sx->checked = true; // the user ticks it
    // UseSoundex is already true before any UpdateFromControls, so with a box bound the property
    // follows the box.
    QVERIFY(f.UseSoundex());
    f.UpdateFromControls();
    QVERIFY(f.UseSoundex());
    f.SetUseSoundex(false);
    QVERIFY(!sx->checked);
    // The filter writes the box through its silent setter, as lastSilent records.
    QVERIFY(sx->lastSilent);
    f.SetUseSoundex(true);
    sx->setCalls = 0;
    f.UpdateControls();
    // UpdateControls sets the box exactly once.
    QCOMPARE(sx->setCalls, 1);
    QVERIFY(sx->checked && sx->lastSilent);

    // Without CanSetControlProperties the filter leaves the controls alone.
    f.SetCanSetControlProperties(false);
    f.SetFieldString(QStringLiteral("NEW"));
    f.UpdateControls();
    QCOMPARE(edit->text, QStringLiteral("XYZ"));
    f.SetEnabled(false);
    // Enabled no longer reaches the control either. Only reading from the controls still works.
    QVERIFY(edit->enabled);
    f.UpdateFromControls(); // reading still works
    QCOMPARE(f.FieldString(), QStringLiteral("XYZ"));
}

void TestFilterState::controlsLookupAndMapped() {
    for (auto kind : {IFilterEditControl::ekLookupCombo, IFilterEditControl::ekMappedCombo}) {
        TStringFilter f(QStringLiteral("REASON"));
        auto* combo = new TFakeEdit(kind);
        combo->text = QStringLiteral("Suspicious Person");
        combo->value = QStringLiteral("007");
        f.SetCustomEdit(std::unique_ptr<IFilterEditControl>(combo));
        f.UpdateFromControls();
        QCOMPARE(f.FieldString(), QStringLiteral("Suspicious Person")); // the text without UseLookupValue
        f.SetUseLookupValue(true);
        f.UpdateFromControls();
        QCOMPARE(f.FieldString(), QStringLiteral("007"));
        // FieldString holds the code, while DisplayText gives the combo's text.
        QCOMPARE(f.DisplayText(), QStringLiteral("Suspicious Person"));
        f.SetFieldString(QStringLiteral("012"));
        f.UpdateControls();
        QCOMPARE(combo->value, QStringLiteral("012"));
        // Writing to a combo sets its value only and never its text.
        QCOMPARE(combo->setTextCalls, 0);
    }
    // A text edit has no lookup value: UseLookupValue reads its text.
    TStringFilter f(QStringLiteral("FINO"));
    auto* edit = new TFakeEdit();
    edit->text = QStringLiteral("T");
    f.SetCustomEdit(std::unique_ptr<IFilterEditControl>(edit));
    f.SetUseLookupValue(true);
    f.UpdateFromControls();
    // A plain edit has no separate value, so both reading and writing use its text.
    QCOMPARE(f.FieldString(), QStringLiteral("T"));
    f.SetFieldString(QStringLiteral("U"));
    f.UpdateControls();
    QCOMPARE(edit->text, QStringLiteral("U"));
}

void TestFilterState::controlsEnabledCheckBox() {
    TFilterList list;
    auto* f = new TStringFilter(QStringLiteral("F"));
    list.Add(f);
    auto* box = new TFakeCheck();
    f->SetEnabledCheckBox(std::unique_ptr<IFilterCheckControl>(box));

    f->SetEnabled(true);
    list.UpdateAllControls();
    QCOMPARE(box->setCalls, 0); // not in use: the box is not touched

    box->checked = false;
    // An unchecked box disables the filter and clears FilterInUse, and a checked box sets both.
    list.UpdateAllFromControls();
    QVERIFY(!f->Enabled());
    QVERIFY(!f->FilterInUse());
    box->checked = true;
    list.UpdateAllFromControls();
    QVERIFY(f->Enabled());
    QVERIFY(f->FilterInUse());

    f->SetEnabled(false);
    list.UpdateAllControls();
    QVERIFY(!box->checked);
    // Now the filter is in use, so the list update writes the box, and not through the silent
    // setter.
    QVERIFY(!box->lastSilent);

    f->SetDefaultEnabled(true);
    list.SetAllEnabledCheckBoxToDefault(true);
    // With the default set to true, an argument of true checks the box and false unchecks it, both
    // silently.
    QVERIFY(box->checked && box->lastSilent);
    list.SetAllEnabledCheckBoxToDefault(false);
    QVERIFY(!box->checked && box->lastSilent);
}

void TestFilterState::controlsDates() {
    TDateRangeFilter f(QStringLiteral("DATE"), TDateRange{});
    auto* from = new TFakeDate();
    auto* to = new TFakeDate();
    // Binding one picker disables it to match the disabled filter.
    f.SetFromDatePicker(std::unique_ptr<IFilterDateControl>(from));
    QVERIFY(!from->enabled);
    from->value = D(2020, 1, 10);
    f.UpdateFromControls(); // only one control bound: nothing read
    QCOMPARE(f.FieldDateRange(), TDateRange{});
    f.SetToDatePicker(std::unique_ptr<IFilterDateControl>(to));
    QVERIFY(!to->enabled);
    f.SetEnabled(true);
    // Enabling the filter enables both pickers.
    QVERIFY(from->enabled && to->enabled);

    to->value = D(2020, 1, 20);
    f.UpdateFromControls();
    QCOMPARE(f.FieldDateRange(), (TDateRange{D(2020, 1, 10), D(2020, 1, 20)}));
    to->value = D(2020, 1, 5); // the user moves the end before the start
    f.UpdateFromControls();
    // Only "to" changed, to day 5, below "from" at day 10, so "from" follows it, by the same rule
    // as dateNormalisation.
    QCOMPARE(f.FieldDateRange(), (TDateRange{D(2020, 1, 5), D(2020, 1, 5)}));
    f.UpdateControls();
    // UpdateControls writes the normalised "from" back into its picker.
    QCOMPARE(from->value, D(2020, 1, 5));

    // An unreadable date keeps the range and puts it back into the controls.
    from->value = D(2021, 1, 1);
    to->unreadable = true;
    // An unreadable "to" drops the whole read, including the new 2021 "from", and both pickers get
    // the kept range back.
    f.UpdateFromControls();
    QCOMPARE(f.FieldDateRange(), (TDateRange{D(2020, 1, 5), D(2020, 1, 5)}));
    QCOMPARE(from->value, D(2020, 1, 5));
    QCOMPARE(to->value, D(2020, 1, 5));
}

void TestFilterState::controlsEventsAndGuards() {
    TFilterList list;
    auto* f = new TStringFilter(QStringLiteral("F"));
    list.Add(f);
    auto* edit = new TFakeEdit();
    f->SetCustomEdit(std::unique_ptr<IFilterEditControl>(edit));
    // The events come first: a handler that commits the control's text is seen.
    QList<TFilter*> senders;
    // The handler runs before the controls are read, so the text it commits is what FieldString
    // receives.
    f->OnUpdateFromControls = [&](TFilter* sender) {
        senders << sender;
        edit->text = QStringLiteral("committed");
        // While the list is reading controls, both calls do nothing. controlsEvents stays 0 and
        // senders keeps one entry.
        list.UpdateAllFromControls(); // re-entry does nothing
        list.UpdateAllControls();
    };
    int controlsEvents = 0;
    f->OnUpdateControls = [&](TFilter*) {
        ++controlsEvents;
        // The UpdatingControls flag is set while the handler runs. The nested calls inside it are
        // ignored.
        QVERIFY(list.UpdatingControls());
        list.UpdateAllControls();
        list.UpdateAllFromControls();
    };
    list.UpdateAllFromControls();
    QCOMPARE(senders, (QList<TFilter*>{f}));
    QCOMPARE(f->FieldString(), QStringLiteral("committed"));
    QCOMPARE(controlsEvents, 0);
    QVERIFY(!list.UpdatingFromControls());
    list.UpdateAllControls();
    QCOMPARE(controlsEvents, 1);
    // The UpdateAllFromControls call inside the controls handler did not run the from-controls
    // event again.
    QCOMPARE(senders.size(), 1);
    QVERIFY(!list.UpdatingControls());

    // A handler that raises leaves the guard cleared.
    f->OnUpdateControls = [](TFilter*) { throw Exception(QStringLiteral("boom")); };
    // The handler's exception reaches the caller unchanged.
    QVERIFY_THROWS_EXCEPTION(Exception, list.UpdateAllControls());
    QVERIFY(!list.UpdatingControls());
}

// QTEST_GUILESS_MAIN runs the tests without a GUI application. Every control used here is a fake.
QTEST_GUILESS_MAIN(TestFilterState)
#include "tst_filterstate.moc"
