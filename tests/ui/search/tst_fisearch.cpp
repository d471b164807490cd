// The FI search frame on a demo workspace (SQLite and PostgreSQL), driven as
// the user drives it in an active window: tabs clicked, text typed, F8, F9,
// F10 and Enter pressed.  The rows a search returns are compared with a
// reference computed here from the rows the test put into FI.
//
//   - start: empty list, count 0, the FI page with only its criteria enabled;
//   - page changes clear the criteria of the page left in the simple mode and
//     keep them in the advanced mode (both combined with AND);
//   - Clear, then F8, searches without criteria;
//   - the row limit: 999 rows no warning, exactly 1000 and more the warning
//     and a red count;
//   - SearchForFINumber; the FI number box's prefix and normalisation;
//   - search strings: their form and summary, loading them (page, mode,
//     criteria, search run), and damaged ones refused with a message that
//     leaves the frame as it was and usable;
//   - codes from a list match whole (officer 12 is not officer 120);
//   - hostile text typed into every text field and hostile codes chosen from
//     the officer list select exactly the reference rows;
//   - full-text errors of the database; the mobile configuration.

#include "tst_fisearch.h"

void TestFISearch::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    SetShortDateFormat(QStringLiteral("M/d/yyyy"));
    prompts = std::make_unique<TScriptedPrompts>();
    clock = std::make_unique<TFixedClock>(QDateTime(QDate(2024, 6, 15), QTime(10, 30)));
    ws = std::make_unique<TTestWorkspace>(TTestWorkspaceOptions{.demo = true});
    fiConn = ws->Connect(QStringLiteral("FI"));
    for (const char* table : {"FI_COM", "FI_PER", "FI"})
        fiConn->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));

    // Officers with hostile and near-equal personnel numbers.
    auto empMast = ws->Connect(QStringLiteral("EMPMAST"));
    int n = 0;
    for (const QString& perNo : HostilePerNos()) {
        ++n;
        empMast->Exec(
            QStringLiteral("INSERT INTO EMPMAST (NAME, PERNO, CALLNO, LNAME, FNAME, HIDE, UNIQUEKEY) "
                           "VALUES (:NAME, :PERNO, :CALLNO, :LNAME, 'TEST', 0, :UK)"),
            {{QStringLiteral("NAME"), QStringLiteral("ZZTEST, OFFICER %1").arg(n)},
             {QStringLiteral("PERNO"), perNo},
             {QStringLiteral("CALLNO"), QStringLiteral("T%1").arg(n)},
             {QStringLiteral("LNAME"), QStringLiteral("ZZTEST%1").arg(n, 2, 10, QLatin1Char('0'))},
             {QStringLiteral("UK"), QStringLiteral("TESTOFFICER%1").arg(n, 11, 10, QLatin1Char('0'))}});
    }

    // The rows: a few plain reports, then one per hostile value (number,
    // street and house number carrying it, some with leading blanks), one
    // without a number.
    const QStringList reasons{"001", "0011", "007", "005"};
    auto add = [&](const std::optional<QString>& fino, const QDate& day, const QString& reason,
                   const QString& perNo, const QString& houseNu, const QString& street) {
        TSearchRow r;
        r.UniqueKey = TestRowKey(rows.size() + 1);
        r.FINO = fino;
        r.DATE = day;
        r.REASON = reason;
        r.OFFPERNO = perNo;
        r.HOUSENU = houseNu;
        r.STREET = street;
        rows << r;
    };
    add(QStringLiteral("DPD24FIR000001"), QDate(2024, 1, 5), "001", "12", "  100", "MAIN ST");
    add(QStringLiteral("DPD24FIR000002"), QDate(2024, 1, 20), "0011", "120", "1000", "MAIN AVE");
    add(QStringLiteral("DPD24FIR000012"), QDate(2024, 2, 10), "007", "012", " 10", "ELM ST");
    add(QStringLiteral("DPD24FIR000120"), QDate(2024, 3, 1), "001", "12", "12", "OAK DR");
    add(QStringLiteral("DPD23FIR000001"), QDate(2023, 12, 31), "005", "120", "200", "MAIN ST");
    add(QStringLiteral("ABC24FIR000001"), QDate(2024, 2, 29), "007", "O'1", "300", "main st");
    const QStringList hostile =
        HostileFilterValues() + HostilePerNos() +
        QStringList{"ABC", "abc", "ABCD", "O'BRIEN", "100%", "A%B", "AxB", "ZOË", "zoë"};
    QSet<QString> finos;
    for (const TSearchRow& r : rows)
        finos.insert(*r.FINO);
    int i = 0;
    for (const QString& v : hostile) {
        ++i;
        const QString fino = v.left(15);
        const bool newFino = !finos.contains(fino);
        finos.insert(fino);
        add(newFino ? std::optional<QString>(fino) : std::nullopt, QDate(2024, 4, 1).addDays(i % 40),
            reasons.at(i % reasons.size()), HostilePerNos().at(i % HostilePerNos().size()),
            (i % 2 ? QStringLiteral(" ") + v : v).left(6), v.left(30));
    }
    add(std::nullopt, QDate(2024, 5, 1), "008", "", "", "");
    InsertSearchRows(*fiConn, rows);

    ctx = std::make_unique<TFIContext>(ws->ProgramPath());
    CreateDataModules(*ctx);
}

void TestFISearch::cleanupTestCase() {
    host.reset();
    ctx.reset();
    fiConn.reset();
    ws.reset();
    clock.reset();
    prompts.reset();
}

void TestFISearch::init() {
    prompts->Clear();
    searchesCompleted = 0;
    host = std::make_unique<TFrameHost>();
    frame = new TfraFISearch(*ctx, &host->Window());
    host->Add(frame);
    ui = TFISearchUi(frame);
    frame->OnSearchComplete = [this](QObject* sender) {
        QCOMPARE(sender, frame);
        ++searchesCompleted;
    };
    QVERIFY(host->ShowActive());
}

void TestFISearch::cleanup() {
    host.reset();
    frame = nullptr;
    ui = TFISearchUi();
    QCOMPARE(prompts->Unanswered(), 0);
}

QStringList TestFISearch::ShownKeys() const {
    QStringList keys;
    TVhMSQuery& q = Grid();
    for (q.First(); !q.Eof(); q.Next())
        keys << q.FieldByName(QStringLiteral("UNIQUEKEY")).AsString();
    keys.sort();
    return keys;
}

QStringList TestFISearch::ExpectedKeys(const std::function<bool(const TSearchRow&)>& pass) const {
    QStringList keys;
    for (const TSearchRow& r : rows)
        if (pass(r))
            keys << r.UniqueKey;
    keys.sort();
    return keys;
}

void TestFISearch::ClickTab(QWidget* page) {
    QTabBar* bar = ui.pcSearch->tabBar();
    const int index = ui.pcSearch->indexOf(page);
    QVERIFY(bar->isTabVisible(index));
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    QCOMPARE(frame->ActivePage(), page);
}

void TestFISearch::PressKey(Qt::Key key) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : frame;
    QTest::keyClick(target, key);
}

void TestFISearch::TypeInto(QLineEdit* edit, const QString& text) {
    edit->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), edit);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    // ASCII as key strokes; other characters as an input method commits them.
    const QList<uint> codePoints = text.toUcs4();
    for (uint cp : codePoints) {
        if (cp < 0x20 || cp == 0x7F)
            continue; // a one-line box takes no control characters
        if (cp < 0x80) {
            QTest::keyClick(edit, char(cp));
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString::fromUcs4(reinterpret_cast<const char32_t*>(&cp), 1));
            QApplication::sendEvent(edit, &commit);
        }
    }
}

int TestFISearch::OfficerRow(const QString& perNo) const {
    const QAbstractItemModel* m = ui.wdlcReportingName->model();
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, 3).data().toString() == perNo)
            return r;
    return -1;
}

// ---------------------------------------------------------------------------

void TestFISearch::startsEmptyOnTheFIPage() {
    QVERIFY(Grid().Active());
    QVERIFY(Grid().IsEmpty());
    QCOMPARE(ConditionLine(), QStringLiteral("1 = 2"));
    QCOMPARE(ui.lblResultCount->text(), QStringLiteral("0"));
    QCOMPARE(frame->ActivePage(), ui.tsFI);
    QVERIFY(!frame->AdvancedSearchEnabled());
    QVERIFY(!ui.ckAdvancedSearchEnabled->isChecked());
    const QTabWidget* pc = ui.pcSearch;
    QCOMPARE(pc->count(), 5);
    const QStringList captions{"FI (&1)", "Date (&2)", "Officer (&3)", "Location (&4)", "Advanced (&9)"};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(pc->tabText(i), captions.at(i));
    QVERIFY(!pc->isTabVisible(4));
    // Only the FI page's criteria are enabled, in order: FINO, REASON, DATE,
    // OFFPERNO, LTRIM(RTRIM(HOUSENU)), STREET grouped by their pages.
    const TFilterList& list = frame->FilterList();
    QCOMPARE(list.Count(), 6);
    const QStringList names{"FINO", "REASON", "DATE", "OFFPERNO", "LTRIM(RTRIM(HOUSENU))", "STREET"};
    const QStringList titles{"FI Number",    "FI Reason",     "Date",
                             "Officer Name", "Street Number", "Street Name"};
    const QList<int> groups{0, 0, 1, 2, 3, 3};
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(list.Items(i)->FieldName(), names.at(i));
        QCOMPARE(list.Items(i)->FieldTitle(), titles.at(i));
        QCOMPARE(list.Items(i)->GroupIndex(), groups.at(i));
        QCOMPARE(list.Items(i)->Enabled(), groups.at(i) == 0);
    }
    QVERIFY(ui.edtFINumber->isEnabled() && ui.wwcbFIReason->isEnabled());
    QVERIFY(!ui.dtpDateFrom->isEnabled() && !ui.edtStreet->isEnabled());
    // Captions, hints and shortcuts.
    QCOMPARE(ui.btnApply->text(), QStringLiteral("Search (F8)"));
    QCOMPARE(ui.btnSave->text(), QStringLiteral("Save Search (F9)"));
    QCOMPARE(ui.btnClearAll->text(), QStringLiteral("Clear (F10)"));
    QCOMPARE(ui.actApply->text(), QStringLiteral("&Search"));
    QCOMPARE(ui.actSave->text(), QStringLiteral("Save Sea&rch"));
    QCOMPARE(ui.actClearAll->text(), QStringLiteral("&Clear"));
    QCOMPARE(ui.actApply->shortcut(), QKeySequence(Qt::Key_F8));
    QCOMPARE(ui.actSave->shortcut(), QKeySequence(Qt::Key_F9));
    QCOMPARE(ui.actClearAll->shortcut(), QKeySequence(Qt::Key_F10));
    QCOMPARE(ui.ckAdvancedSearchEnabled->text(), QStringLiteral("Adv Search"));
    QCOMPARE(ui.ckAdvancedSearchEnabled->toolTip(), QStringLiteral("Advanced Search"));
    QCOMPARE(ui.lblCount->text(), QStringLiteral("Count:"));
    QVERIFY(ui.mmSummary->isReadOnly());
    QCOMPARE(ui.mmSummary->font().family(), QStringLiteral("Courier New"));
    QVERIFY(QFontInfo(ui.mmSummary->font()).fixedPitch());
    // The reasons in the FI module's order, holding their codes.
    QCOMPARE(ui.wwcbFIReason->count(), FIReasons().size());
    for (int i = 0; i < FIReasons().size(); ++i) {
        QCOMPARE(ui.wwcbFIReason->itemText(i), FIReasons().at(i).Text);
        QCOMPARE(ui.wwcbFIReason->itemData(i).toString(), FIReasons().at(i).Code);
    }
    QCOMPARE(ui.wwcbFIReason->currentIndex(), -1);
    QCOMPARE(ui.edtStreetNumber->maxLength(), 8);
    QCOMPARE(ui.edtStreet->maxLength(), 30);
}

void TestFISearch::officerListColumns() {
    auto* view = qobject_cast<QTableView*>(ui.wdlcReportingName->view());
    QVERIFY(view);
    QVERIFY(view->showGrid());
    QVERIFY(!view->horizontalHeader()->isHidden());
    const QAbstractItemModel* m = ui.wdlcReportingName->model();
    QCOMPARE(m->columnCount(), 4);
    const QStringList titles{"NAME", "CALL NO", "RANK", "PERNO"};
    for (int c = 0; c < 4; ++c)
        QCOMPARE(m->headerData(c, Qt::Horizontal).toString(), titles.at(c));
    QVERIFY(view->columnWidth(0) > 4 * view->columnWidth(1));
    // All employees, by last, first and middle name.
    TVhMSQuery& employees = *ctx->dtmMastCfg->qryEmpMast;
    QVERIFY(employees.Active());
    QCOMPARE(m->rowCount(), employees.RecordCount());
    QCOMPARE(employees.GetOrderBy().remove(QLatin1Char(' ')), QStringLiteral("LNAME,FNAME,MNAME"));
    const int row = OfficerRow(QStringLiteral("O'1"));
    QVERIFY(row >= 0);
    QCOMPARE(m->index(row, 0).data().toString(), QStringLiteral("ZZTEST, OFFICER 2"));
    QCOMPARE(m->index(row, 1).data().toString(), QStringLiteral("T2"));
}

void TestFISearch::simpleModeClearsTheCriteriaOfThePageLeft() {
    ui.wwcbFIReason->setCurrentIndex(1); // Like Features to Suspect (001)
    TypeInto(ui.edtFINumber, QStringLiteral("DPD24"));
    ClickTab(ui.tsDate);
    // The FI page's criteria are cleared and disabled; the date page's enabled.
    QCOMPARE(ui.wwcbFIReason->currentIndex(), -1);
    QCOMPARE(ui.edtFINumber->text(), QString());
    QVERIFY(!StringFilter("REASON")->Enabled());
    QVERIFY(frame->FilterList().FindByFieldName("DATE")->Enabled());
    QCOMPARE(QApplication::focusWidget(), ui.dtpDateFrom);
    ClickTab(ui.tsFI);
    QCOMPARE(ui.wwcbFIReason->currentIndex(), -1);
    QVERIFY(StringFilter("REASON")->FieldString().isEmpty());
    QVERIFY(StringFilter("FINO")->Enabled());
    PressKey(Qt::Key_F8);
    QCOMPARE(searchesCompleted, 1);
    QCOMPARE(ConditionLine(), QStringLiteral("1 = 1"));
    QCOMPARE(ShownKeys(), ExpectedKeys([](const TSearchRow&) { return true; }));
    QCOMPARE(ui.lblResultCount->text(), QString::number(rows.size()));
}

void TestFISearch::advancedModeKeepsAndCombinesTheCriteria() {
    QTest::mouseClick(ui.ckAdvancedSearchEnabled, Qt::LeftButton);
    QVERIFY(frame->AdvancedSearchEnabled());
    QVERIFY(ui.pcSearch->isTabVisible(4));
    TypeInto(ui.edtFINumber, QStringLiteral("DPD24"));
    ClickTab(ui.tsDate);
    QCOMPARE(ui.edtFINumber->text(), QStringLiteral("DPD24"));
    ui.dtpDateFrom->SetDate(QDate(2024, 1, 1));
    ui.dtpDateTo->SetDate(QDate(2024, 1, 31));
    ClickTab(ui.tsLocation);
    TypeInto(ui.edtStreet, QStringLiteral("main"));
    QCOMPARE(ui.edtStreet->text(), QStringLiteral("MAIN"));
    ClickTab(ui.tsFI);
    QCOMPARE(ui.edtFINumber->text(), QStringLiteral("DPD24"));
    ClickTab(ui.tsAdvancedSearch);
    const QString summary = ui.mmSummary->toPlainText();
    QCOMPARE(summary, QStringLiteral("FI Number      : DPD24\nDate           : 1/1/2024 to 1/31/2024\n"
                                     "Street Name    : MAIN"));
    QCOMPARE(ui.mmSummary->toolTip(), QString(summary).replace("\n", "\r\n"));
    PressKey(Qt::Key_F8);
    QCOMPARE(searchesCompleted, 1);
    QCOMPARE(frame->ActivePage(), ui.tsAdvancedSearch);
    const bool ci = CaseInsensitiveLike();
    QCOMPARE(ShownKeys(), ExpectedKeys([&](const TSearchRow& r) {
                 return r.FINO && LikeMatches(*r.FINO, "DPD24%", ci) && r.DATE >= QDate(2024, 1, 1) &&
                        r.DATE <= QDate(2024, 1, 31) && LikeMatches(r.STREET, "MAIN%", ci);
             }));
    QCOMPARE(ShownKeys().size(), 2);
    // (PostgreSQL: the number's prefix range follows its LIKE.)
    const QString fino =
        ws->Backend() == TVhBackend::PostgreSQL
            ? QStringLiteral("((FINO LIKE 'DPD24%' AND FINO ~>=~ 'DPD24' AND FINO ~<~ 'DPD25'))")
            : QStringLiteral("((FINO LIKE 'DPD24%'))");
    QVERIFY2(ConditionLine().startsWith(fino + QStringLiteral(" AND ((DATE BETWEEN ")),
             qPrintable(ConditionLine()));
}

void TestFISearch::switchingTheAdvancedModeOffClearsTheCriteria() {
    frame->SetAdvancedSearchEnabled(true);
    TypeInto(ui.edtFINumber, QStringLiteral("DPD"));
    ClickTab(ui.tsAdvancedSearch);
    QTest::mouseClick(ui.ckAdvancedSearchEnabled, Qt::LeftButton);
    QVERIFY(!frame->AdvancedSearchEnabled());
    QVERIFY(!ui.pcSearch->isTabVisible(4));
    QCOMPARE(frame->ActivePage(), ui.tsFI);
    QVERIFY(StringFilter("FINO")->FieldString().isEmpty());
    // The first field has the focus again: an empty box shows the prefix.
    QCOMPARE(QApplication::focusWidget(), ui.edtFINumber);
    QCOMPARE(ui.edtFINumber->text(), frame->DefaultReportNumberPrefix());
}

void TestFISearch::clearThenF8SearchesWithoutCriteria() {
    TypeInto(ui.edtFINumber, QStringLiteral("DPD24FIR000001"));
    ui.wwcbFIReason->setCurrentIndex(1);
    PressKey(Qt::Key_F8);
    QCOMPARE(ShownKeys(), QStringList{TestRowKey(1)});
    PressKey(Qt::Key_F10);
    QVERIFY(StringFilter("FINO")->FieldString().isEmpty());
    QCOMPARE(ui.wwcbFIReason->currentIndex(), -1);
    // Clear does not search: the rows stay.
    QCOMPARE(ShownKeys(), QStringList{TestRowKey(1)});
    QCOMPARE(searchesCompleted, 1);
    // Every page's criteria are enabled again.
    for (int i = 0; i < frame->FilterList().Count(); ++i)
        QVERIFY(frame->FilterList().Items(i)->Enabled());
    QCOMPARE(QApplication::focusWidget(), ui.edtFINumber);
    // Leaving the box with only the prefix empties it again.
    QCOMPARE(ui.edtFINumber->text(), frame->DefaultReportNumberPrefix());
    PressKey(Qt::Key_F8);
    QCOMPARE(ui.edtFINumber->text(), QString());
    QCOMPARE(ConditionLine(), QStringLiteral("1 = 1"));
    QCOMPARE(ShownKeys(), ExpectedKeys([](const TSearchRow&) { return true; }));
    QCOMPARE(searchesCompleted, 2);
}

void TestFISearch::enterInASearchFieldSearches() {
    ClickTab(ui.tsLocation);
    TypeInto(ui.edtStreet, QStringLiteral("ELM"));
    QVERIFY(ui.btnApply->isDefault());
    QTest::keyClick(ui.edtStreet, Qt::Key_Return);
    QCOMPARE(searchesCompleted, 1);
    QCOMPARE(ShownKeys(), QStringList{TestRowKey(3)});
    // Outside the frame the Search button is no longer the default button.
    auto* outside = new QLineEdit(&host->Window());
    outside->show();
    outside->setFocus();
    QVERIFY(!ui.btnApply->isDefault());
}

void TestFISearch::rowLimit_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("warned");
    QTest::newRow("999 rows") << "STREET"
                              << "LIMIT A" << 999 << false;
    QTest::newRow("exactly 1000 rows") << "FINO"
                                       << "LIM0" << 1000 << true;
    QTest::newRow("1001 rows") << "STREET"
                               << "LIMIT" << 1000 << true;
}

void TestFISearch::rowLimit() {
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(int, shown);
    QFETCH(bool, warned);
    // 1001 further rows: LIM0000 .. LIM0999 in LIMIT A (the last in LIMIT
    // B), and LIM1000 in LIMIT C.
    QList<TSearchRow> extra;
    for (int i = 0; i <= 1000; ++i) {
        TSearchRow r;
        r.UniqueKey = QStringLiteral("LIMITROW%1").arg(i, 14, 10, QLatin1Char('0'));
        r.FINO = QStringLiteral("LIM%1").arg(i, 4, 10, QLatin1Char('0'));
        r.DATE = QDate(2024, 5, 5);
        r.STREET = i < 999    ? QStringLiteral("LIMIT A")
                   : i == 999 ? QStringLiteral("LIMIT B")
                              : QStringLiteral("LIMIT C");
        extra << r;
    }
    InsertSearchRows(*fiConn, extra);
    auto removeExtra =
        qScopeGuard([&] { fiConn->Exec(QStringLiteral("DELETE FROM FI WHERE FINO LIKE 'LIM%'")); });

    if (field == QLatin1String("STREET")) {
        ClickTab(ui.tsLocation);
        TypeInto(ui.edtStreet, value);
    } else {
        TypeInto(ui.edtFINumber, value);
    }
    PressKey(Qt::Key_F8);
    QCOMPARE(Grid().RecordCount(), shown);
    QCOMPARE(ui.lblResultCount->text(), QString::number(shown));
    const QColor colour = ui.lblResultCount->palette().color(QPalette::WindowText);
    QCOMPARE(colour == QColor(Qt::red), warned);
    if (warned) {
        QCOMPARE(prompts->Records().size(), 1);
        const TScriptedPrompts::Record& r = prompts->Records().first();
        QCOMPARE(r.text, QStringLiteral("Requested search was limited to the first 1000 matches.\r\n\t     "
                                        "Please be more specific."));
        QCOMPARE(r.type, TMsgDlgType::mtWarning);
        QCOMPARE(r.buttons, TMsgDlgButtons(mbOK));
    } else {
        QVERIFY(prompts->Records().isEmpty());
        QCOMPARE(colour, frame->palette().color(QPalette::WindowText));
    }
    QCOMPARE(searchesCompleted, 1);
    QVERIFY(Grid().SQL().at(0).startsWith(QStringLiteral("SELECT TOP 1000 ")));
    // The empty list shows its count without a warning, in the normal colour.
    prompts->Clear();
    frame->ClearSearchResults();
    QCOMPARE(ui.lblResultCount->text(), QStringLiteral("0"));
    QCOMPARE(ConditionLine(), QStringLiteral("1 = 2"));
    QVERIFY(prompts->Records().isEmpty());
    QCOMPARE(ui.lblResultCount->palette().color(QPalette::WindowText),
             frame->palette().color(QPalette::WindowText));
}

void TestFISearch::searchForFINumber() {
    // Criteria of other pages do not narrow it.
    frame->SetAdvancedSearchEnabled(true);
    ClickTab(ui.tsDate);
    ui.dtpDateFrom->SetDate(QDate(2020, 1, 1));
    ui.dtpDateTo->SetDate(QDate(2020, 1, 2));
    QVERIFY(frame->SearchForFINumber(QStringLiteral("DPD24FIR000012")));
    QCOMPARE(ShownKeys(), QStringList{TestRowKey(3)});
    QCOMPARE(ui.edtFINumber->text(), QStringLiteral("DPD24FIR000012"));
    QVERIFY(!frame->FilterList().FindByFieldName("DATE")->Enabled());
    QCOMPARE(searchesCompleted, 1);
    // A number prefix: the numbers that begin with it.
    frame->SetAdvancedSearchEnabled(false);
    QVERIFY(frame->SearchForFINumber(QStringLiteral("DPD24FIR0000")));
    QCOMPARE(ShownKeys(), (QStringList{TestRowKey(1), TestRowKey(2), TestRowKey(3)}));
    QCOMPARE(frame->ActivePage(), ui.tsFI);
    QVERIFY(!frame->SearchForFINumber(QStringLiteral("DPD24FIR999999")));
    QVERIFY(Grid().IsEmpty());
    QCOMPARE(ui.lblResultCount->text(), QStringLiteral("0"));
}

void TestFISearch::fiNumberBoxPrefixAndNormalisation() {
    const QString prefix = GetAgencyInfo(*ctx, QStringLiteral("ABBREV")).trimmed() + QStringLiteral("24FIR");
    QVERIFY(!prefix.startsWith(QStringLiteral("XXXX")));
    QCOMPARE(frame->DefaultReportNumberPrefix(), prefix);
    QLineEdit* box = ui.edtFINumber;
    ui.wwcbFIReason->setFocus();
    // Entering empty: the prefix, caret at the end.
    box->setFocus(Qt::TabFocusReason);
    QCOMPARE(box->text(), prefix);
    QVERIFY(!box->hasSelectedText());
    QCOMPARE(box->cursorPosition(), prefix.size());
    // Leaving unchanged empties it.
    ui.wwcbFIReason->setFocus();
    QCOMPARE(box->text(), QString());
    // A number typed after the prefix is padded to six digits, upper case.
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(box, QStringLiteral("12"));
    ui.wwcbFIReason->setFocus();
    QCOMPARE(box->text(), prefix + QStringLiteral("000012"));
    // Entering a number selects its number part.
    box->setFocus(Qt::TabFocusReason);
    QCOMPARE(box->selectedText(), QStringLiteral("000012"));
    // Lower case typed becomes upper case; a number of all zeros empties the box.
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("abc24fir0"));
    QCOMPARE(box->text(), QStringLiteral("ABC24FIR0"));
    ui.wwcbFIReason->setFocus();
    QCOMPARE(box->text(), QString());
    // Text that is no report number stays as typed.
    box->setFocus(Qt::TabFocusReason);
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("dpd"));
    ui.wwcbFIReason->setFocus();
    QCOMPARE(box->text(), QStringLiteral("DPD"));
    // The search after a number typed: F8 commits the box first.
    box->setFocus(Qt::TabFocusReason);
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("dpd24fir120"));
    PressKey(Qt::Key_F8);
    QCOMPARE(box->text(), QStringLiteral("DPD24FIR000120"));
    QCOMPARE(ShownKeys(), QStringList{TestRowKey(4)});
}

void TestFISearch::dateRangeIsNormalisedWhenLeft() {
    ClickTab(ui.tsDate);
    ui.dtpDateFrom->SetDate(QDate(2024, 3, 1));
    ui.dtpDateTo->setFocus();
    ui.dtpDateTo->SetDate(QDate(2024, 2, 1));
    // Leaving the To box: From follows the To date that was changed.
    ui.dtpDateFrom->setFocus();
    QCOMPARE(ui.dtpDateFrom->Date(), QDate(2024, 2, 1));
    QCOMPARE(ui.dtpDateTo->Date(), QDate(2024, 2, 1));
    ui.dtpDateTo->SetDate(QDate(2024, 3, 1));
    PressKey(Qt::Key_F8);
    QCOMPARE(ShownKeys(), ExpectedKeys([](const TSearchRow& r) {
                 return r.DATE >= QDate(2024, 2, 1) && r.DATE <= QDate(2024, 3, 1);
             }));
    QCOMPARE(ShownKeys().size(), 3);
}

void TestFISearch::dayChosenInTheCalendarIsRead() {
    ClickTab(ui.tsDate);
    ui.dtpDateFrom->SetDate(QDate(2024, 3, 1));
    TVhDateEdit* to = ui.dtpDateTo;
    // The calendars are made when first opened.
    QVERIFY(!to->findChild<QCalendarWidget*>());
    // In the To box already (leaving From read the dates then), the button opens it.
    to->setFocus();
    QCoreApplication::processEvents();
    QTest::mouseClick(to, Qt::LeftButton, {}, QPoint(to->width() - 6, to->height() / 2));
    auto* cal = to->findChild<QCalendarWidget*>();
    QVERIFY(cal);
    QVERIFY(cal->isVisible());
    // A day before the From date, chosen with Enter: the dates are read as
    // the calendar closes and From follows the To date.
    cal->setSelectedDate(QDate(2024, 2, 10));
    auto* view = cal->findChild<QTableView*>();
    QVERIFY(view);
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY(!cal->isVisible());
    QTRY_COMPARE(ui.dtpDateFrom->Date(), QDate(2024, 2, 10));
    QCOMPARE(to->Date(), QDate(2024, 2, 10));
}

QTEST_MAIN(TestFISearch)
