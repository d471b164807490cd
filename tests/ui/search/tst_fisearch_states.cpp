// The FI search frame: search strings and their summary, saved searches,
// damaged search strings, codes chosen from lists, hostile text and codes,
// full-text errors and the mobile configuration (tst_fisearch.cpp has the
// fixture).

#include "tst_fisearch.h"

// ---------------------------------------------------------------------------

void TestFISearch::searchStringAndSummary() {
    TypeInto(ui.edtFINumber, QStringLiteral("ABC"));
    ui.btnApply->setFocus();
    const QString s = frame->SearchString();
    QCOMPARE(s, QStringLiteral("00") + STX + "FINO" + US + "Enabled=1" + US + "FieldString=ABC" + US +
                    "UseSoundex=0" + ETX);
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
    ctx->dtmAccess->SetUserName(QStringLiteral("MHARLAN"), true);
    auto* saved = new TfraSavedSearches(*ctx, &host->Window());
    host->Add(saved);
    saved->SetProgramName(QStringLiteral("TST_FISEARCH_") + TestBackendName().toUpper() +
                          (advanced ? QStringLiteral("_A") : QStringLiteral("_S")));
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
    QCOMPARE(found, ExpectedKeys([&](const TSearchRow& r) {
                 return LikeMatches(r.STREET, "MAIN%", ci) && LikeMatches(TrimBlanks(r.HOUSENU), "1%", ci) &&
                        (!advanced || r.REASON == QLatin1String("001"));
             }));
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
    QCOMPARE(searchesCompleted, before + 1);
    QCOMPARE(ShownKeys(), found);
    QCOMPARE(frame->AdvancedSearchEnabled(), advanced);
    QCOMPARE(ui.ckAdvancedSearchEnabled->isChecked(), advanced);
    QCOMPARE(frame->ActivePage(), advanced ? ui.tsAdvancedSearch : ui.tsLocation);
    QCOMPARE(ui.edtStreet->text(), QStringLiteral("MAIN"));
    QCOMPARE(ui.edtStreetNumber->text(), QStringLiteral("1"));
    QCOMPARE(ui.wwcbFIReason->currentIndex(), advanced ? 1 : -1);
    if (advanced)
        QVERIFY(ui.mmSummary->toPlainText().contains(
            QStringLiteral("FI Reason      : Like Features to Suspect")));
    QVERIFY(prompts->Records().isEmpty());
    ctx->dtmAccess->SetUserName(QString(), true);
}

void TestFISearch::damagedSearchStringIsRefused_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fault");
    const QString fino =
        STX + QStringLiteral("FINO") + US + "Enabled=1" + US + "FieldString=ABC" + US + "UseSoundex=0" + ETX;
    QTest::newRow("page digit beyond the pages") << "70" + fino << "names page 7";
    QTest::newRow("advanced page in a simple search") << "40" + fino << "\"Advanced (9)\"";
    QTest::newRow("page not a digit") << "-0" + fino << "number of its page";
    QTest::newRow("bad mode flag") << "0Y" + fino << "\"Y\"";
    QTest::newRow("bad Boolean in an entry")
        << "00" + QString(STX) + "FINO" + US + "Enabled=maybe" + US + "FieldString=ABC" + ETX << "\"maybe\"";
    QTest::newRow("bad date") << "10" + QString(STX) + "DATE" + US + "Enabled=1" + US +
                                     "FieldDateRange=2/30/2024,3/1/2024" + ETX
                              << "\"2/30/2024\"";
    QTest::newRow("unknown filter name")
        << "00" + QString(STX) + "PASSWORD" + US + "Enabled=1" + US + "FieldString=x" + ETX << "\"PASSWORD\"";
    QString cut = "00" + fino;
    cut.chop(1);
    QTest::newRow("closing U+0003 cut off") << cut << "not closed";
    QTest::newRow("opening U+0002 lost") << "00" + fino.mid(1) << "outside";
    QTest::newRow("both control characters lost") << "00" + fino.mid(1, fino.size() - 2) << "outside";
    QTest::newRow("separators lost") << "00" + QString(fino).remove(US) << "has no values";
    QTest::newRow("too short") << "0"
                               << "too short";
}

void TestFISearch::damagedSearchStringIsRefused() {
    QFETCH(QString, text);
    QFETCH(QString, fault);
    // A search that ran, with criteria in the boxes.
    TypeInto(ui.edtFINumber, QStringLiteral("DPD24FIR000001"));
    ui.wwcbFIReason->setCurrentIndex(1);
    PressKey(Qt::Key_F8);
    const QStringList keys = ShownKeys();
    QCOMPARE(keys, QStringList{TestRowKey(1)});
    const QString state = frame->SearchString();
    const QStringList sql = Grid().SQL();
    const int completed = searchesCompleted;
    prompts->Clear();

    frame->SetSearchString(text);

    QCOMPARE(prompts->Records().size(), 1);
    const TScriptedPrompts::Record& r = prompts->Records().first();
    QCOMPARE(r.type, TMsgDlgType::mtError);
    QCOMPARE(r.buttons, TMsgDlgButtons(mbOK));
    QVERIFY2(r.text.startsWith(QStringLiteral("The saved search cannot be opened.\r\n\r\n")),
             qPrintable(r.text));
    QVERIFY2(r.text.contains(fault), qPrintable(r.text));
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
    frame->SetSearchString(state);
    QCOMPARE(ShownKeys(), keys);
    QCOMPARE(ui.edtFINumber->text(), QStringLiteral("DPD24FIR000001"));
    QCOMPARE(prompts->Records().size(), 1);
}

void TestFISearch::everyCutOfASearchStringLoadsWholeOrNotAtAll() {
    frame->SetAdvancedSearchEnabled(true);
    TypeInto(ui.edtFINumber, QStringLiteral("DPD"));
    ClickTab(ui.tsLocation);
    TypeInto(ui.edtStreet, QStringLiteral("MAIN"));
    PressKey(Qt::Key_F8);
    const QString full = frame->SearchString();
    const QStringList keys = ShownKeys();
    QVERIFY(!keys.isEmpty());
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
            frame->SetSearchString(full);
            QVERIFY(prompts->Records().isEmpty());
        } else {
            QCOMPARE(prompts->Records().size(), 1);
            QCOMPARE(prompts->Records().first().type, TMsgDlgType::mtError);
            QCOMPARE(searchesCompleted, completed);
        }
        QCOMPARE(frame->SearchString(), full);
        QCOMPARE(ShownKeys(), keys);
    }
}

void TestFISearch::codesFromAListMatchWhole_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("code");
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
        ui.wwcbFIReason->setCurrentIndex(ui.wwcbFIReason->findData(code));
    }
    PressKey(Qt::Key_F8);
    const QStringList expected = ExpectedKeys([&](const TSearchRow& r) {
        return (field == QLatin1String("OFFPERNO") ? r.OFFPERNO : r.REASON) == code;
    });
    QVERIFY(expected.size() >= 2);
    QCOMPARE(ShownKeys(), expected);
    QVERIFY2(ConditionLine().contains(QStringLiteral(" = '%1'").arg(code)), qPrintable(ConditionLine()));
    // The clear key empties the list box.
    QComboBox* box = field == QLatin1String("OFFPERNO") ? ui.wdlcReportingName : ui.wwcbFIReason;
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Delete);
    QCOMPARE(box->currentIndex(), -1);
    PressKey(Qt::Key_F8);
    QCOMPARE(ShownKeys().size(), rows.size());
}

void TestFISearch::hostileTextTypedIntoEveryField_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    const QStringList values =
        HostileFilterValues() + QStringList{"abc", "o'brien", "a%b", "Zoë", " 10", "1"};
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
    QCOMPARE(searchesCompleted, 1);
    // What the box holds is what the user typed, in upper case (no report
    // number among the values, so the FI number box leaves it).
    QString typed;
    for (QChar c : value)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F)
            typed += c;
    typed = typed.toUpper().left(edit->maxLength());
    QCOMPARE(edit->text(), typed);
    const bool ci = CaseInsensitiveLike();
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
    for (const QString& p : HostilePerNos())
        QTest::newRow(qPrintable(p)) << p;
}

void TestFISearch::hostileCodesFromTheOfficerList() {
    QFETCH(QString, perNo);
    ClickTab(ui.tsOfficer);
    const int row = OfficerRow(perNo);
    QVERIFY(row >= 0);
    ui.wdlcReportingName->setCurrentIndex(row);
    PressKey(Qt::Key_F8);
    const QStringList expected = ExpectedKeys([&](const TSearchRow& r) { return r.OFFPERNO == perNo; });
    QVERIFY(!expected.isEmpty());
    QCOMPARE(ShownKeys(), expected);
    QCOMPARE(fiConn->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM FI")).toInt(), rows.size());
}

void TestFISearch::fullTextErrors_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("shown");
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
    Grid().BeforeOpen = [&](TVhCustomDataSet&) { throw EDatabaseError(message, code); };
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
    QCOMPARE(searchesCompleted, 0);
    // The next search works.
    Grid().BeforeOpen = nullptr;
    frame->ExecuteSearch();
    QCOMPARE(searchesCompleted, 1);
}

void TestFISearch::mobileConfiguration() {
    host.reset();
    TTestWorkspace mobileWs(TTestWorkspaceOptions{.demo = true, .mobile = true});
    TFIContext mobile(mobileWs.ProgramPath());
    CreateDataModules(mobile);
    QVERIFY(mobile.dtmFI->IsMobile());
    host = std::make_unique<TFrameHost>();
    frame = new TfraFISearch(mobile, &host->Window());
    host->Add(frame);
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
    host.reset();
    frame = nullptr;
    ui = TFISearchUi();
}
