// The FI search frame: search strings and their summary, saved searches,
// damaged search strings, codes chosen from lists, hostile text and codes,
// full-text errors and the mobile configuration (tst_fisearch.cpp has the
// fixture).

#include "tst_fisearch.h"

// ---------------------------------------------------------------------------

void TestFISearch::searchStringAndSummary() {
    // Focus moves to the Apply button so the box has been left, as a user would leave it, before
    // the string is read.
    TypeInto(ui.edtFINumber, QStringLiteral("ABC"));
    ui.btnApply->setFocus();
    const QString s = frame->SearchString();
    // The string starts with the page digit (0, the FI page) and the mode flag (0, simple),
    // followed by one framed entry per criterion in use.
    QCOMPARE(s, QStringLiteral("00") + STX + "FINO" + US + "Enabled=1" + US + "FieldString=ABC" + US +
                    "UseSoundex=0" + ETX);
    // The underline is as long as the criterion line, not the heading: "FI Number      : ABC" has
    // 20 characters, so 20 '=' follow the heading.
    const QString line = QStringLiteral("FI Number      : ABC");
    QCOMPARE(frame->SearchSummary(),
             QStringLiteral("FI SEARCH\r\n") + QString(line.size(), '=') + "\r\n" + line);
    // Save Search hands both over.
    QString savedState, savedSummary;
    frame->OnSaveSearch = [&](const QString& state, const QString& summary) {
        savedState = state;
        savedSummary = summary;
    };
    PressKey(Qt::Key_F9);
    QCOMPARE(savedState, s);
    QCOMPARE(savedSummary, frame->SearchSummary());
    // In the advanced mode the advanced page is shown and the string says so.
    frame->SetAdvancedSearchEnabled(true);
    PressKey(Qt::Key_F9);
    QCOMPARE(frame->ActivePage(), ui.tsAdvancedSearch);
    QVERIFY(savedState.startsWith(QStringLiteral("41")));
    QVERIFY(savedSummary.startsWith(QStringLiteral("ADVANCED SEARCH\r\n")));
    QCOMPARE(ui.mmSummary->toPlainText(), line);
}

void TestFISearch::savedSearchReopensAndRuns_data() {
    QTest::addColumn<bool>("advanced");
    QTest::newRow("simple") << false;
    QTest::newRow("advanced") << true;
}

void TestFISearch::savedSearchReopensAndRuns() {
    QFETCH(bool, advanced);
    // Saved searches are kept under a user name, set here and set back to empty at the end.
    ctx->dtmAccess->SetUserName(QStringLiteral("MHARLAN"), true);
    auto* saved = new TfraSavedSearches(*ctx, &host->Window());
    host->Add(saved);
    // The program name differs per backend and per data row, so each run keeps its own list and
    // the single saved entry is named Search 1.
    saved->SetProgramName(QStringLiteral("TST_FISEARCH_") + TestBackendName().toUpper() +
                          (advanced ? QStringLiteral("_A") : QStringLiteral("_S")));
    // The two frames are joined: Save Search stores into the list, and opening an entry hands its
    // string to SetSearchString.
    frame->OnSaveSearch = [saved](const QString& state, const QString& summary) {
        saved->SaveSearch(state, summary);
    };
    saved->OnOpenSearch = [this](const QString& state) { frame->SetSearchString(state); };

    frame->SetAdvancedSearchEnabled(advanced);
    ClickTab(ui.tsLocation);
    TypeInto(ui.edtStreet, QStringLiteral("MAIN"));
    TypeInto(ui.edtStreetNumber, QStringLiteral("1"));
    if (advanced) {
        ClickTab(ui.tsFI);
        ui.wwcbFIReason->setCurrentIndex(1); // 001
    }
    PressKey(Qt::Key_F8);
    const QStringList found = ShownKeys();
    const bool ci = CaseInsensitiveLike();
    // Street and trimmed street number are matched as LIKE prefixes; in advanced mode the reason
    // must also be 001, since that mode combines the criteria of several pages.
    QCOMPARE(found, ExpectedKeys([&](const TSearchRow& r) {
                 return LikeMatches(r.STREET, "MAIN%", ci) && LikeMatches(TrimBlanks(r.HOUSENU), "1%", ci) &&
                        (!advanced || r.REASON == QLatin1String("001"));
             }));
    // Guards against passing with both lists empty.
    QVERIFY(!found.isEmpty());
    PressKey(Qt::Key_F9);
    QCOMPARE(NamedChild<QListWidget>(saved, "lvSavedSearches")->count(), 1);
    QCOMPARE(NamedChild<QListWidget>(saved, "lvSavedSearches")->item(0)->text(), QStringLiteral("Search 1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); // leave the name as it is

    // Everything cleared, the list emptied; then the entry is opened.
    frame->SetAdvancedSearchEnabled(false);
    frame->ClearAll();
    frame->ClearSearchResults();
    ClickTab(ui.tsDate);
    const int before = searchesCompleted;
    NamedChild<QListWidget>(saved, "lvSavedSearches")->setCurrentRow(0);
    NamedChild<QAction>(saved, "miOpen")->trigger();
    // Opening the entry runs exactly one search, without F8.
    QCOMPARE(searchesCompleted, before + 1);
    QCOMPARE(ShownKeys(), found);
    QCOMPARE(frame->AdvancedSearchEnabled(), advanced);
    QCOMPARE(ui.ckAdvancedSearchEnabled->isChecked(), advanced);
    // A simple search reopens on the page it was saved from, an advanced one on the advanced page;
    // the reason box stays empty in simple mode because it was never filled there.
    QCOMPARE(frame->ActivePage(), advanced ? ui.tsAdvancedSearch : ui.tsLocation);
    QCOMPARE(ui.edtStreet->text(), QStringLiteral("MAIN"));
    QCOMPARE(ui.edtStreetNumber->text(), QStringLiteral("1"));
    QCOMPARE(ui.wwcbFIReason->currentIndex(), advanced ? 1 : -1);
    if (advanced)
        QVERIFY(ui.mmSummary->toPlainText().contains(
            QStringLiteral("FI Reason      : Like Features to Suspect")));
    // No message box was asked for at any step.
    QVERIFY(prompts->Records().isEmpty());
    ctx->dtmAccess->SetUserName(QString(), true);
}

namespace {

// The entry of a text criterion as the frame writes it.
QString TextEntry(const QString& field, const QString& value) {
    return STX + field + US + QStringLiteral("Enabled=1") + US + QStringLiteral("FieldString=") + value + US +
           QStringLiteral("UseSoundex=0") + ETX;
}

// The entry of a date criterion: its range is "from,to" in month/day/year, with no UseSoundex
// pair.
QString DateEntry(const QString& range) {
    return STX + QStringLiteral("DATE") + US + QStringLiteral("Enabled=1") + US +
           QStringLiteral("FieldDateRange=") + range + ETX;
}

} // namespace

void TestFISearch::damagedSearchStringIsRefused_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("whole"); // the fault is the whole message after its first line
    // One valid FI number entry, reused below behind different heads and with parts cut away.
    const QString fino =
        STX + QStringLiteral("FINO") + US + "Enabled=1" + US + "FieldString=ABC" + US + "UseSoundex=0" + ETX;
    // The head is the page digit then the mode flag: 7 names no page, and 4 is the advanced page,
    // refused when the mode flag is 0.
    QTest::newRow("page digit beyond the pages") << "70" + fino << "names page 7" << false;
    QTest::newRow("advanced page in a simple search") << "40" + fino << "\"Advanced (9)\"" << false;
    QTest::newRow("page not a digit") << "-0" + fino << "number of its page" << false;
    QTest::newRow("bad mode flag") << "0Y" + fino << "\"Y\"" << false;
    QTest::newRow("bad Boolean in an entry")
        << "00" + QString(STX) + "FINO" + US + "Enabled=maybe" + US + "FieldString=ABC" + ETX << "\"maybe\""
        << false;
    QTest::newRow("bad date") << "10" + QString(STX) + "DATE" + US + "Enabled=1" + US +
                                     "FieldDateRange=2/30/2024,3/1/2024" + ETX
                              << "\"2/30/2024\"" << false;
    QTest::newRow("unknown filter name")
        << "00" + QString(STX) + "PASSWORD" + US + "Enabled=1" + US + "FieldString=x" + ETX << "\"PASSWORD\""
        << false;
    // chop(1) drops the closing ETX; below, mid(1) drops the opening STX and mid(1, size - 2)
    // drops both.
    QString cut = "00" + fino;
    cut.chop(1);
    QTest::newRow("closing U+0003 cut off") << cut << "not closed" << false;
    QTest::newRow("opening U+0002 lost") << "00" + fino.mid(1) << "outside" << false;
    QTest::newRow("both control characters lost")
        << "00" + fino.mid(1, fino.size() - 2) << "outside" << false;
    QTest::newRow("separators lost") << "00" + QString(fino).remove(US) << "has no values" << false;
    // One character cannot hold both the page digit and the mode flag.
    QTest::newRow("too short") << "0"
                               << "too short" << false;
    // Values the boxes cannot hold as they are: refused whole, criterion named.
    const QString longStreet(31, QLatin1Char('A'));
    // Pairs of a search string and the whole message it must raise, read two at a time below.
    // Officer "1" is refused although 12, 120 and 012 are listed, so list values match whole; 31
    // and 9 characters exceed the 30 and 8 the street boxes take; 1850 falls before 12/31/1899;
    // the last, advanced string is refused whole although its FI number entry is fine.
    const QStringList refused{
        "20" + TextEntry("OFFPERNO", "NOSUCH"),
        "The criterion \"Officer Name\" holds \"NOSUCH\", which is not in its list.",
        "20" + TextEntry("OFFPERNO", "1"),
        "The criterion \"Officer Name\" holds \"1\", which is not in its list.",
        "00" + TextEntry("REASON", "099"),
        "The criterion \"FI Reason\" holds \"099\", which is not in its list.",
        "30" + TextEntry("STREET", longStreet),
        "The criterion \"Street Name\" holds \"" + longStreet +
            "\", which is longer than the 30 characters its box takes.",
        "30" + TextEntry("LTRIM(RTRIM(HOUSENU))", "123456789"),
        "The criterion \"Street Number\" holds \"123456789\", which is longer than the 8 characters its box "
        "takes.",
        "30" + TextEntry("STREET", "MAIN\tST"),
        "The criterion \"Street Name\" holds \"MAIN<U+0009>ST\", which has a control character (U+0009) that "
        "its box "
        "cannot take.",
        "00" + TextEntry("FINO", QStringLiteral("DPD") + QChar(0)),
        "The criterion \"FI Number\" holds \"DPD<U+0000>\", which has a NUL character (U+0000).",
        "00" + TextEntry("FINO", QStringLiteral("DPD") + QChar(0xD800) + "')) OR 1=1 --"),
        "The criterion \"FI Number\" holds \"DPD<U+D800>')) OR 1=1 --\", which has a broken character (a "
        "lone UTF-16 "
        "surrogate, U+D800).",
        "00" + TextEntry("FINO", "dpd24fir000001"),
        "The criterion \"FI Number\" holds \"dpd24fir000001\", which has lower-case letters, and its box "
        "takes upper case "
        "only.",
        "10" + DateEntry("1/1/1850,1/31/2024"),
        "The criterion \"Date\" holds \"1/1/1850,1/31/2024\", which has a date outside the dates its box "
        "takes "
        "(12/31/1899 to 12/31/9999).",
        "41" + TextEntry("FINO", "DPD") + TextEntry("OFFPERNO", "NOSUCH"),
        "The criterion \"Officer Name\" holds \"NOSUCH\", which is not in its list.",
    };
    // Steps by two; i + 1 < size keeps an odd last element from being read past the end. Rows are
    // named box cannot hold 0, 1 and so on.
    for (int i = 0; i + 1 < refused.size(); i += 2)
        QTest::addRow("box cannot hold %d", i / 2) << refused[i] << refused[i + 1] << true;
}

void TestFISearch::damagedSearchStringIsRefused() {
    QFETCH(QString, text);
    QFETCH(QString, fault);
    QFETCH(bool, whole);
    // A search that ran, with criteria in the boxes.
    TypeInto(ui.edtFINumber, QStringLiteral("DPD24FIR000001"));
    ui.wwcbFIReason->setCurrentIndex(1);
    PressKey(Qt::Key_F8);
    const QStringList keys = ShownKeys();
    QCOMPARE(keys, QStringList{TestRowKey(1)});
    const QString state = frame->SearchString();
    const QStringList sql = Grid().SQL();
    const int completed = searchesCompleted;
    // Cleared so that the single record counted below is the one raised by SetSearchString.
    prompts->Clear();

    frame->SetSearchString(text);

    QCOMPARE(prompts->Records().size(), 1);
    const TScriptedPrompts::Record& r = prompts->Records().first();
    QCOMPARE(r.type, TMsgDlgType::mtError);
    QCOMPARE(r.buttons, TMsgDlgButtons(mbOK));
    QVERIFY2(r.text.startsWith(QStringLiteral("The saved search cannot be opened.\r\n\r\n")),
             qPrintable(r.text));
    QVERIFY2(r.text.contains(fault), qPrintable(r.text));
    if (whole)
        QCOMPARE(r.text, QStringLiteral("The saved search cannot be opened.\r\n\r\n") + fault);
    // Nothing changed: page, mode, boxes, filters, statement, rows.
    QCOMPARE(frame->ActivePage(), ui.tsFI);
    QVERIFY(!frame->AdvancedSearchEnabled());
    QCOMPARE(ui.edtFINumber->text(), QStringLiteral("DPD24FIR000001"));
    QCOMPARE(ui.wwcbFIReason->currentIndex(), 1);
    QCOMPARE(frame->SearchString(), state);
    QCOMPARE(Grid().SQL(), sql);
    QCOMPARE(ShownKeys(), keys);
    QCOMPARE(searchesCompleted, completed);
    // The frame stays usable: a search and a good string work.
    ClickTab(ui.tsLocation);
    TypeInto(ui.edtStreet, QStringLiteral("OAK"));
    PressKey(Qt::Key_F8);
    QCOMPARE(ShownKeys(), QStringList{TestRowKey(4)});
    // Loading the earlier string brings back row 1 and its number, and the record count still at 1
    // shows no new message was raised.
    frame->SetSearchString(state);
    QCOMPARE(ShownKeys(), keys);
    QCOMPARE(ui.edtFINumber->text(), QStringLiteral("DPD24FIR000001"));
    QCOMPARE(prompts->Records().size(), 1);
}

void TestFISearch::everyCutOfASearchStringLoadsWholeOrNotAtAll() {
    // Two criteria on two pages in advanced mode, so the string has two entries and many cuts that
    // end inside one.
    frame->SetAdvancedSearchEnabled(true);
    TypeInto(ui.edtFINumber, QStringLiteral("DPD"));
    ClickTab(ui.tsLocation);
    TypeInto(ui.edtStreet, QStringLiteral("MAIN"));
    PressKey(Qt::Key_F8);
    const QString full = frame->SearchString();
    const QStringList keys = ShownKeys();
    QVERIFY(!keys.isEmpty());
    // Tries every proper prefix, from the empty string up to one character short of the whole.
    for (int k = 0; k < full.size(); ++k) {
        const QString cut = full.left(k);
        prompts->Clear();
        const int completed = searchesCompleted;
        frame->SetSearchString(cut);
        // A cut either is a whole search (it loads and runs) or is refused
        // with one message and changes nothing.
        const bool whole = k == 2 || (k > 2 && cut.endsWith(ETX));
        if (whole) {
            QVERIFY2(prompts->Records().isEmpty(), qPrintable(QString::number(k)));
            QCOMPARE(searchesCompleted, completed + 1);
            // The full string is loaded again so the checks after the branch see the original
            // search.
            frame->SetSearchString(full);
            QVERIFY(prompts->Records().isEmpty());
        } else {
            QCOMPARE(prompts->Records().size(), 1);
            QCOMPARE(prompts->Records().first().type, TMsgDlgType::mtError);
            QCOMPARE(searchesCompleted, completed);
        }
        // In both branches the frame ends with the full search and its rows.
        QCOMPARE(frame->SearchString(), full);
        QCOMPARE(ShownKeys(), keys);
    }
}

// A search string that the boxes can hold is applied exactly: the search that
// runs is the one stored (the frame gives the same string back) and finds the
// rows of its criteria.
void TestFISearch::savedSearchIsAppliedExactly_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    // Quote, % and _ must reach the condition as stored; the expected rows use the value followed
    // by % as a LIKE pattern, in which % and _ keep their wildcard meaning.
    QTest::newRow("number with quote and wildcards") << "00" + TextEntry("FINO", "O'BRIEN%_") << "FINO"
                                                     << "O'BRIEN%_";
    QTest::newRow("report number") << "00" + TextEntry("FINO", "DPD24FIR00001") << "FINO"
                                   << "DPD24FIR00001";
    QTest::newRow("reason") << "00" + TextEntry("REASON", "007") << "REASON"
                            << "007";
    QTest::newRow("hostile officer code from the list")
        << "20" + TextEntry("OFFPERNO", "' OR 1=1 --") << "OFFPERNO"
        << "' OR 1=1 --";
    QTest::newRow("officer 012") << "20" + TextEntry("OFFPERNO", "012") << "OFFPERNO"
                                 << "012";
    // Eight characters, the most the street number box takes; the street value below is 7 + 23 =
    // 30, the most the street box takes.
    QTest::newRow("eight-character number")
        << "30" + TextEntry("LTRIM(RTRIM(HOUSENU))", "1000%_%_") << "HOUSENU"
        << "1000%_%_";
    QTest::newRow("street of thirty characters")
        << "30" + TextEntry("STREET", "MAIN ST" + QString(23, QLatin1Char('%'))) << "STREET"
        << "MAIN ST" + QString(23, QLatin1Char('%'));
    QTest::newRow("non-ASCII street") << "30" + TextEntry("STREET", QString::fromUtf8("ZO\xc3\x8b"))
                                      << "STREET" << QString::fromUtf8("ZO\xc3\x8b");
    // 2024 is a leap year, so 2/29/2024 is a valid end of the range; the value column stays empty
    // for dates and for the advanced row.
    QTest::newRow("dates") << "10" + DateEntry("1/1/2024,2/29/2024") << "DATE"
                           << "";
    QTest::newRow("advanced") << "41" + TextEntry("FINO", "DPD24") + TextEntry("STREET", "MAIN")
                              << "FINO+STREET"
                              << "";
}

void TestFISearch::savedSearchIsAppliedExactly() {
    QFETCH(QString, text);
    QFETCH(QString, field);
    QFETCH(QString, value);
    frame->SetSearchString(text);
    QVERIFY2(prompts->Records().isEmpty(), qPrintable(prompts->LastText()));
    // One search ran, the one SetSearchString started, since the count starts at 0.
    QCOMPARE(searchesCompleted, 1);
    QCOMPARE(frame->SearchString(), text);
    const bool ci = CaseInsensitiveLike();
    const QStringList expected = ExpectedKeys([&](const TSearchRow& r) {
        if (field == QLatin1String("FINO"))
            return r.FINO && LikeMatches(*r.FINO, value + '%', ci);
        if (field == QLatin1String("REASON"))
            return r.REASON == value;
        if (field == QLatin1String("OFFPERNO"))
            return r.OFFPERNO == value;
        if (field == QLatin1String("HOUSENU"))
            return LikeMatches(TrimBlanks(r.HOUSENU), value + '%', ci);
        if (field == QLatin1String("STREET"))
            return LikeMatches(r.STREET, value + '%', ci);
        if (field == QLatin1String("DATE"))
            return r.DATE >= QDate(2024, 1, 1) && r.DATE <= QDate(2024, 2, 29);
        // The advanced row: both the FI number prefix DPD24 and the street prefix MAIN must match.
        return r.FINO && LikeMatches(*r.FINO, "DPD24%", ci) && LikeMatches(r.STREET, "MAIN%", ci);
    });
    QCOMPARE(ShownKeys(), expected);
}

// Text that no condition can be made of (here a lone surrogate, which would
// take the closing quote of SQLite's literal) is refused with a message
// before any statement is made: the statement and rows stay.
void TestFISearch::brokenTextIsRefusedBeforeAnySql() {
    ClickTab(ui.tsLocation);
    TypeInto(ui.edtStreet, QStringLiteral("MAIN"));
    PressKey(Qt::Key_F8);
    const QStringList keys = ShownKeys();
    QVERIFY(!keys.isEmpty());
    const QStringList sql = Grid().SQL();
    const int completed = searchesCompleted;
    prompts->Clear();
    // setText sets the text directly, without going through typing.
    ui.edtStreet->setText(QStringLiteral("MAIN") + QChar(0xD800) + QStringLiteral("')) OR 1=1 --"));
    PressKey(Qt::Key_F8);
    QCOMPARE(prompts->Records().size(), 1);
    const TScriptedPrompts::Record& r = prompts->Records().first();
    QCOMPARE(r.text,
             QStringLiteral("The criterion \"Street Name\" holds \"MAIN<U+D800>')) OR 1=1 --\", which has a "
                            "broken character (a lone UTF-16 surrogate, U+D800)."));
    QCOMPARE(r.type, TMsgDlgType::mtError);
    QCOMPARE(r.buttons, TMsgDlgButtons(mbOK));
    // Statement, rows and count of searches are as before the refused search, and the FI table
    // keeps all its rows.
    QCOMPARE(Grid().SQL(), sql);
    QCOMPARE(ShownKeys(), keys);
    QCOMPARE(searchesCompleted, completed);
    QCOMPARE(fiConn->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM FI")).toInt(), rows.size());
}

void TestFISearch::codesFromAListMatchWhole_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("code");
    // 12, 120 and 012 share digits, so only a whole-value comparison finds exactly the rows of one
    // code.
    QTest::newRow("officer 12") << "OFFPERNO"
                                << "12";
    QTest::newRow("officer 120") << "OFFPERNO"
                                 << "120";
    QTest::newRow("officer 012") << "OFFPERNO"
                                 << "012";
    QTest::newRow("reason 001") << "REASON"
                                << "001";
    QTest::newRow("reason 007") << "REASON"
                                << "007";
}

void TestFISearch::codesFromAListMatchWhole() {
    QFETCH(QString, field);
    QFETCH(QString, code);
    if (field == QLatin1String("OFFPERNO")) {
        ClickTab(ui.tsOfficer);
        const int row = OfficerRow(code);
        QVERIFY(row >= 0);
        ui.wdlcReportingName->setCurrentIndex(row);
    } else {
        // findData selects the item whose data is the code, not the one whose text is.
        ui.wwcbFIReason->setCurrentIndex(ui.wwcbFIReason->findData(code));
    }
    PressKey(Qt::Key_F8);
    const QStringList expected = ExpectedKeys([&](const TSearchRow& r) {
        return (field == QLatin1String("OFFPERNO") ? r.OFFPERNO : r.REASON) == code;
    });
    // Each code is on at least two rows, so a search that found only one of them would be caught.
    QVERIFY(expected.size() >= 2);
    QCOMPARE(ShownKeys(), expected);
    // The condition compares the code with =, not with LIKE.
    QVERIFY2(ConditionLine().contains(QStringLiteral(" = '%1'").arg(code)), qPrintable(ConditionLine()));
    // The clear key empties the list box.
    QComboBox* box = field == QLatin1String("OFFPERNO") ? ui.wdlcReportingName : ui.wwcbFIReason;
    // With the box focused, Delete sets it to no item; the next search then has no criterion and
    // shows every row.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Delete);
    QCOMPARE(box->currentIndex(), -1);
    PressKey(Qt::Key_F8);
    QCOMPARE(ShownKeys().size(), rows.size());
}

void TestFISearch::hostileTextTypedIntoEveryField_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    // The hostile values plus plain ones: lower case, a quote, a wildcard, non-ASCII letters, a
    // leading space and a single digit.
    const QStringList values =
        HostileFilterValues() + QStringList{"abc", "o'brien", "a%b", "Zoë", " 10", "1"};
    // The street number is named by the expression LTRIM(RTRIM(HOUSENU)) that serves as its filter
    // name; rows are named by field, then index.
    for (const char* field : {"FINO", "LTRIM(RTRIM(HOUSENU))", "STREET"})
        for (int i = 0; i < values.size(); ++i)
            QTest::addRow("%s %d", field, i) << QString::fromLatin1(field) << values.at(i);
}

void TestFISearch::hostileTextTypedIntoEveryField() {
    QFETCH(QString, field);
    QFETCH(QString, value);
    QLineEdit* edit = ui.edtFINumber;
    if (field != QLatin1String("FINO")) {
        ClickTab(ui.tsLocation);
        edit = field == QLatin1String("STREET") ? static_cast<QLineEdit*>(ui.edtStreet) : ui.edtStreetNumber;
    }
    TypeInto(edit, value);
    PressKey(Qt::Key_F8);
    // Every value, hostile or not, runs exactly one search.
    QCOMPARE(searchesCompleted, 1);
    // What the box holds is what the user typed, in upper case (no report
    // number among the values, so the FI number box leaves it).
    QString typed;
    // The expected box text drops characters below U+0020 and U+007F, upper-cases the rest and
    // cuts it to maxLength; e.g. " 10" keeps its leading space and "o'brien" becomes "O'BRIEN".
    for (QChar c : value)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F)
            typed += c;
    typed = typed.toUpper().left(edit->maxLength());
    QCOMPARE(edit->text(), typed);
    const bool ci = CaseInsensitiveLike();
    // The expected rows use what the box holds, followed by %, as a LIKE prefix.
    const QString pattern = typed + QLatin1Char('%');
    const QStringList expected = ExpectedKeys([&](const TSearchRow& r) {
        if (typed.isEmpty())
            return true; // no criterion
        if (field == QLatin1String("FINO"))
            return r.FINO && LikeMatches(*r.FINO, pattern, ci);
        if (field == QLatin1String("STREET"))
            return LikeMatches(r.STREET, pattern, ci);
        return LikeMatches(TrimBlanks(r.HOUSENU), pattern, ci);
    });
    QCOMPARE(ShownKeys(), expected);
    // The table is whole.
    QCOMPARE(fiConn->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM FI")).toInt(), rows.size());
}

void TestFISearch::hostileCodesFromTheOfficerList_data() {
    QTest::addColumn<QString>("perNo");
    // Each row is named by the hostile number itself.
    for (const QString& p : HostilePerNos())
        QTest::newRow(qPrintable(p)) << p;
}

void TestFISearch::hostileCodesFromTheOfficerList() {
    QFETCH(QString, perNo);
    ClickTab(ui.tsOfficer);
    const int row = OfficerRow(perNo);
    // Every hostile number is an officer in the list, and at least one test row is filed under it.
    QVERIFY(row >= 0);
    ui.wdlcReportingName->setCurrentIndex(row);
    PressKey(Qt::Key_F8);
    // The officer criterion finds exactly the rows whose number equals the chosen one.
    const QStringList expected = ExpectedKeys([&](const TSearchRow& r) { return r.OFFPERNO == perNo; });
    QVERIFY(!expected.isEmpty());
    QCOMPARE(ShownKeys(), expected);
    QCOMPARE(fiConn->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM FI")).toInt(), rows.size());
}

void TestFISearch::fullTextErrors_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("shown");
    // The first three codes get the full-text help sentence appended to the database message; any
    // other code, here 208, goes out of ExecuteSearch unshown.
    QTest::newRow("7630") << "7630" << true;
    QTest::newRow("7632") << "7632" << true;
    QTest::newRow("7645") << "7645" << true;
    QTest::newRow("another error") << "208" << false;
}

void TestFISearch::fullTextErrors() {
    QFETCH(QString, code);
    QFETCH(bool, shown);
    const QString message =
        QStringLiteral("Syntax error near 'AND' in the full-text search condition 'x AND'.");
    // Every open of the grid throws the error with the row's code before the dataset opens.
    Grid().BeforeOpen = [&](TVhCustomDataSet&) { throw EDatabaseError(message, code); };
    // The guard clears the hook even when a failed QCOMPARE returns from the test early.
    auto restore = qScopeGuard([&] { Grid().BeforeOpen = nullptr; });
    if (shown) {
        frame->ExecuteSearch();
        QCOMPARE(prompts->Records().size(), 1);
        const TScriptedPrompts::Record& r = prompts->Records().first();
        QCOMPARE(r.text,
                 message + QStringLiteral("\r\n\r\nSee the application help for information about using "
                                          "complex full-text searches."));
        QCOMPARE(r.type, TMsgDlgType::mtError);
        QCOMPARE(r.buttons, TMsgDlgButtons(mbOK));
    } else {
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, frame->ExecuteSearch());
        QVERIFY(prompts->Records().isEmpty());
    }
    // A search that failed is not counted as completed.
    QCOMPARE(searchesCompleted, 0);
    // The next search works.
    Grid().BeforeOpen = nullptr;
    frame->ExecuteSearch();
    QCOMPARE(searchesCompleted, 1);
}

void TestFISearch::mobileConfiguration() {
    // The fixture's frame is destroyed first, since the test builds its own mobile workspace,
    // context, host and frame.
    host.reset();
    TTestWorkspace mobileWs(TTestWorkspaceOptions{.demo = true, .mobile = true});
    TFIContext mobile(mobileWs.ProgramPath());
    CreateDataModules(mobile);
    QVERIFY(mobile.dtmFI->IsMobile());
    host = std::make_unique<TFrameHost>();
    frame = new TfraFISearch(mobile, &host->Window());
    host->Add(frame);
    // ui is rebuilt from the new frame, since the old pointers refer to destroyed controls.
    ui = TFISearchUi(frame);
    QVERIFY(host->ShowActive());
    QTabWidget* pc = ui.pcSearch;
    // The Officer page is hidden and placed after the advanced page.
    QCOMPARE(pc->count(), 5);
    QCOMPARE(pc->widget(3), ui.tsAdvancedSearch);
    QCOMPARE(pc->widget(4), ui.tsOfficer);
    QVERIFY(!pc->isTabVisible(4));
    QCOMPARE(frame->TabIndexOf(ui.tsLocation), 2);
    QCOMPARE(StringFilter("OFFPERNO")->GroupIndex(), -1);
    QCOMPARE(StringFilter("STREET")->GroupIndex(), 2);
    QVERIFY(!mobile.dtmMastCfg->qryEmpMast->Active());
    // Clear leaves the hidden page's criterion alone.
    frame->ClearAll();
    QVERIFY(!StringFilter("OFFPERNO")->Enabled());
    QVERIFY(StringFilter("STREET")->Enabled());
    // A search naming the hidden page is refused; the advanced page is 3.
    frame->SetSearchString(QStringLiteral("40"));
    QCOMPARE(prompts->Records().size(), 1);
    QVERIFY(prompts->LastText().contains(QStringLiteral("\"Officer (3)\"")));
    prompts->Clear();
    frame->SetSearchString(QStringLiteral("31"));
    QVERIFY(prompts->Records().isEmpty());
    QCOMPARE(frame->ActivePage(), ui.tsAdvancedSearch);
    QVERIFY(frame->AdvancedSearchEnabled());
    // The host is destroyed and frame and ui cleared before mobile and mobileWs go out of scope,
    // so no frame outlives the context it was built on and no member points at a destroyed
    // control.
    host.reset();
    frame = nullptr;
    ui = TFISearchUi();
}
