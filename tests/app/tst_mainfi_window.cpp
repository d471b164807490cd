// The main FI list window itself on an office demo workspace: the grid's
// columns, colours and sort menu, the layout, menus and toolbar, the bar
// toggles, the Del and Space keys parked while the search area has the
// focus, the legend and the help.
#include "tsMainFIFixture.h"

#include "app/uiFIGridModel.h"
#include "db/VhDataSetModel.h"
#include "db/VhMSAccess.h"
#include "logic/access/dmMastCfg.h"
#include "logic/fi/dmFI.h"
#include "logic/help/VhHtmlHelp.h"
#include "ui/search/faFISearch.h"
#include "ui/search/faSavedSearches.h"
#include "ui/search/fmColorLegend.h"
#include "ui/search/uiVhGridSortLib.h"

#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

// Each test slot runs between fx.Init and fx.Cleanup and the whole class between InitTestCase and
// CleanupTestCase, as QtTest calls them, so every test opens its own office or mobile window
// through the fixture.
class TestMainFIWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fx.InitTestCase(); }
    void cleanupTestCase() { fx.CleanupTestCase(); }
    void init() { fx.Init(); }
    void cleanup() { fx.Cleanup(); }

    void gridColumnsAndSortMenu();
    void gridColours_data();
    void gridColours();
    void layoutMenusAndToolbar();
    void barToggles();
    void searchAreaParksDelAndSpace();
    void legend();
    void helpNotFound();

private:
    // One fixture serves every slot; what it holds between tests is whatever Init and Cleanup
    // leave behind.
    TMainFIFixture fx;
};

void TestMainFIWindow::gridColumnsAndSortMenu() {
    fx.Open(false);
    QStringList expected;
    // The expected titles are the static column list with columns 12 and 13 replaced by the
    // configured geography names in upper case; the first of those must not be empty, or the
    // replacement would prove nothing.
    for (const TFIGridColumn& c : FIGridColumns())
        expected << QString::fromLatin1(c.Title);
    expected[12] = fx.Ctx().dtmMastCfg->GeoPrimaryName.toUpper();
    expected[13] = fx.Ctx().dtmMastCfg->GeoLawSub1Name.toUpper();
    QVERIFY(!expected.at(12).isEmpty());
    QCOMPARE(ColumnTitles(fx.Grid()), expected);
    // The column order survives the list being opened again, and so does a
    // width the user gave a column (the others keep theirs).
    QHeaderView* header = fx.Grid()->horizontalHeader();
    // FieldColumn maps a field name to its grid column, so the width checks do not depend on where
    // the columns sit.
    const int street = fx.ListModel()->FieldColumn(QStringLiteral("STREET"));
    const int time = fx.ListModel()->FieldColumn(QStringLiteral("TIME"));
    const int timeWidth = header->sectionSize(time);
    // Street is widened by 57 pixels while time is left alone, so the reopen must keep both the
    // changed and the untouched width, e.g. a 100-pixel street stays 157.
    const int streetWidth = header->sectionSize(street) + 57;
    header->resizeSection(street, streetWidth);
    // Closing and reopening the main grid dataset rebuilds the model under the same header view.
    fx.Ctx().dtmFI->dsFIMainGrid->Close();
    fx.Ctx().dtmFI->dsFIMainGrid->Open();
    QCOMPARE(ColumnTitles(fx.Grid()), expected);
    QCOMPARE(header->sectionSize(street), streetWidth);
    QCOMPARE(header->sectionSize(time), timeWidth);

    // The first order, then each menu order ticks its item alone.
    QCOMPARE(fx.Sorter()->SortFieldName(), QStringLiteral("FINO"));
    QVERIFY(fx.SortItem(0)->isChecked());
    fx.SortItem(2)->trigger();
    QCOMPARE(fx.Sorter()->SortExpression(), QStringLiteral("\"DATE\",TIME,FINO,UNIQUEKEY"));
    // After each menu choice every sort item is checked, and only the chosen one may be ticked.
    for (int i = 0; i < fx.SortItems().size(); ++i)
        QCOMPARE(fx.SortItem(i)->isChecked(), i == 2);
    fx.SortItem(1)->trigger();
    QCOMPARE(fx.Sorter()->SortFieldName(), QStringLiteral("MNINOLINK"));
    QVERIFY(fx.SortItem(1)->isChecked());
    // A title click: the item of the same name (letter case included) is ticked.
    fx.Sorter()->TitleClick(QStringLiteral("OFFNAME"));
    QVERIFY(fx.SortItem(3)->isChecked());
    fx.Sorter()->TitleClick(QStringLiteral("DATE"));
    for (QAction* a : fx.SortItems())
        QVERIFY(!a->isChecked());
    // Cancel Sort only closes the menu.
    const QString order = fx.Sorter()->SortExpression();
    fx.Act("miCancelSort")->trigger();
    QCOMPARE(fx.Sorter()->SortExpression(), order);
    QCOMPARE(fx.Get<QMenu>("pmSort")->defaultAction(), fx.Act("miCancelSort"));
    QCOMPARE(fx.Act("miSort")->shortcut(), QKeySequence(Qt::Key_F4));
}

// The State colour follows a precedence: inter gives green, else intel gives yellow, else swarrant
// gives magenta, else no colour, e.g. the search-warrant row sets only swarrant and gets
// (255,0,255). The mobile rows add transmitted, which changes only the font.
void TestMainFIWindow::gridColours_data() {
    QTest::addColumn<bool>("mobile");
    QTest::addColumn<bool>("inter");
    QTest::addColumn<bool>("intel");
    QTest::addColumn<bool>("swarrant");
    QTest::addColumn<bool>("transmitted");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("field interview") << false << true << true << true << false << QColor(0, 255, 0);
    QTest::newRow("intelligence") << false << false << true << true << false << QColor(255, 255, 0);
    QTest::newRow("search warrant") << false << false << false << true << false << QColor(255, 0, 255);
    QTest::newRow("no type") << false << false << false << false << false << QColor();
    QTest::newRow("mobile, not transmitted") << true << true << false << false << false << QColor(0, 255, 0);
    QTest::newRow("mobile, transmitted") << true << false << true << false << true << QColor(255, 255, 0);
}

void TestMainFIWindow::gridColours() {
    QFETCH(bool, mobile);
    QFETCH(bool, inter);
    QFETCH(bool, intel);
    QFETCH(bool, swarrant);
    QFETCH(bool, transmitted);
    QFETCH(QColor, colour);
    // A fresh FI number lets Locate find exactly this seeded record; noLink is set in every row,
    // and the MNINoLinkBMP column is then expected to show a picture.
    TSeed s;
    s.fiNo = fx.NewNo();
    s.inter = inter;
    s.intel = intel;
    s.swarrant = swarrant;
    s.transmitted = transmitted;
    s.noLink = true;
    fx.Seed(mobile, s);
    fx.Open(mobile);
    TVhCustomDataSet* ds = fx.Ctx().dtmFI->dsFIMainGrid;
    QVERIFY(ds->Locate(QStringLiteral("FINO"), s.fiNo));
    // RecNo counts from 1 and model rows from 0, so a record at RecNo 5 is model row 4.
    const int row = ds->RecNo() - 1;
    QAbstractItemModel* m = fx.Grid()->model();
    // The column is found by its field name regardless of case; -1 comes back when no column
    // carries that field.
    auto column = [&](const char* field) {
        for (int c = 0; c < m->columnCount(); ++c)
            if (fx.Sorter()->ColumnFieldName(c).compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
                return c;
        return -1;
    };
    // An invalid background stands for no colour, so the "no type" row compares an invalid QColor
    // on both sides.
    const QVariant bg = m->index(row, column("State")).data(Qt::BackgroundRole);
    QCOMPARE(bg.isValid() ? bg.value<QColor>() : QColor(), colour);
    // Only the State column is coloured.
    QVERIFY(!m->index(row, column("FINO")).data(Qt::BackgroundRole).isValid());
    // The reason shows as text, the MNI column as a picture.
    QCOMPARE(m->index(row, column("REASON")).data().toString(), QStringLiteral("Suspicious Activity"));
    QVERIFY(m->index(row, column("MNINoLinkBMP")).data(Qt::DecorationRole).isValid());
    QVERIFY(m->index(row, column("MNINoLinkBMP")).data().toString().isEmpty());
    // Only mobile rows set a font: always bold, and struck out once the record is transmitted.
    const QVariant font = m->index(row, column("FINO")).data(Qt::FontRole);
    QCOMPARE(font.isValid(), mobile);
    if (mobile) {
        QVERIFY(font.value<QFont>().bold());
        QCOMPARE(font.value<QFont>().strikeOut(), transmitted);
    }
}

void TestMainFIWindow::layoutMenusAndToolbar() {
    fx.Open(false);
    // Search bar on top, saved searches at the left of the grid with the
    // splitter between them, the toolbar below.
    QCOMPARE(fx.Get<QWidget>("pnlSearches")->height(), 129);
    QCOMPARE(fx.Get<QGroupBox>("gbSearch")->title(), QStringLiteral("Search"));
    QCOMPARE(fx.Get<QSplitter>("splSavedSearches")->widget(0),
             static_cast<QWidget*>(fx.Get<TfraSavedSearches>("fraSavedSearches")));
    // The splitter holds the saved searches first and the grid second, and the saved-searches
    // frame keeps handle 1 as its splitter.
    QCOMPARE(fx.Get<QSplitter>("splSavedSearches")->widget(1), static_cast<QWidget*>(fx.Grid()));
    QVERIFY(fx.Get<TfraSavedSearches>("fraSavedSearches")->SavedSearchesSplitter());
    QCOMPARE(fx.Get<TfraSavedSearches>("fraSavedSearches")->SavedSearchesSplitter(),
             static_cast<QWidget*>(fx.Get<QSplitter>("splSavedSearches")->handle(1)));
    // The panels stack strictly: each bottom edge lies above the next panel's top edge.
    QVERIFY(fx.Get<QWidget>("pnlSearches")->geometry().bottom() <
            fx.Get<QWidget>("pnlGrid")->geometry().top());
    QVERIFY(fx.Get<QWidget>("pnlGrid")->geometry().bottom() < fx.Get<QWidget>("pnlFooter")->geometry().top());
    QCOMPARE(fx.Get<QWidget>("pnlFooter")->height(), 40);
    // Each of the five toolbar buttons is 121 wide, visible and driven by its default action,
    // which must be the matching command in this order.
    QList<QAction*> buttons;
    for (QToolButton* b :
         {fx.Get<QToolButton>("btnView"), fx.Get<QToolButton>("btnAdd"), fx.Get<QToolButton>("btnDelete"),
          fx.Get<QToolButton>("btnFind"), fx.Get<QToolButton>("btnExit")}) {
        QCOMPARE(b->width(), 121);
        QVERIFY(b->isVisible());
        buttons << b->defaultAction();
    }
    QCOMPARE(buttons, (QList<QAction*>{fx.Act("actOpen"), fx.Act("actNew"), fx.Act("actDelete"),
                                       fx.Act("actFind"), fx.Act("actExit")}));
    QVERIFY(fx.Get<QToolButton>("btnView")->x() < fx.Get<QToolButton>("btnAdd")->x() &&
            fx.Get<QToolButton>("btnFind")->x() < fx.Get<QToolButton>("btnExit")->x());

    // Menus: captions and keys in order (separators as "-").
    auto items = [](QMenu* menu) {
        QStringList list;
        for (QAction* a : menu->actions())
            list << (a->isSeparator() ? QStringLiteral("-")
                                      : a->text() + (a->shortcut().isEmpty()
                                                         ? QString()
                                                         : QLatin1Char(' ') + a->shortcut().toString()));
        return list;
    };
    QCOMPARE(items(fx.Get<QMenu>("mnuFile")), (QStringList{"New", "Open", "&Delete Del", "E&xit"}));
    QCOMPARE(items(fx.Get<QMenu>("mnuView")),
             (QStringList{"Hide &Search Bar", "Hide Saved Sea&rches", "Hide &Toolbar"}));
    QCOMPARE(items(fx.Get<QMenu>("mnuOptions")),
             (QStringList{"-", "&Sort F4", "&Find Space", "-", "Transmit All Reports", "-", "Update Flags",
                          "&User Settings Alt+U"}));
    QCOMPARE(items(fx.Get<QMenu>("mnuHelp")), (QStringList{"&Help F1", "&Legend", "About"}));
    QCOMPARE(items(fx.Get<QMenu>("pmSort")),
             (QStringList{"1) FI Number", "2) MNI Not Linked", "3) Date", "4) Reporting Officer",
                          "5) Location", "6) FI Reason", "X) Cancel Sort"}));
    // Actions with their captions and keys.
    QCOMPARE(fx.Act("actOpen")->text(), QStringLiteral("&View Record"));
    QCOMPARE(fx.Act("actOpen")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_V));
    QCOMPARE(fx.Act("actNew")->text(), QStringLiteral("&Add Record"));
    QCOMPARE(fx.Act("actNew")->shortcut(), QKeySequence(Qt::Key_Insert));
    QCOMPARE(fx.Act("actDelete")->text(), QStringLiteral("&Delete Record"));
    QCOMPARE(fx.Act("actDelete")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_D));
    QCOMPARE(fx.Act("actFind")->text(), QStringLiteral("&Find"));
    QCOMPARE(fx.Act("actFind")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F));
    // The menu items follow their actions' enabled state.
    fx.Act("actDelete")->setEnabled(false);
    QVERIFY(!fx.Act("miDelete")->isEnabled());
    fx.Act("actDelete")->setEnabled(true);
    QVERIFY(fx.Act("miDelete")->isEnabled());
}

void TestMainFIWindow::barToggles() {
    TfrmMainFI* w = fx.Open(false);
    QVERIFY(w->SearchVisible());
    QVERIFY(w->ToolbarVisible());
    // The toggle caption swaps between Hide and Show with the bar's state, and hiding the toolbar
    // hides pnlFooter.
    QCOMPARE(fx.Act("miShowHideToolbar")->text(), QStringLiteral("Hide &Toolbar"));
    fx.Act("miShowHideToolbar")->trigger();
    QVERIFY(!w->ToolbarVisible());
    QVERIFY(!fx.Get<QWidget>("pnlFooter")->isVisible());
    QCOMPARE(fx.Act("miShowHideToolbar")->text(), QStringLiteral("Show &Toolbar"));
    // The commands keep their keys without the toolbar.
    QVERIFY(fx.Act("actNew")->shortcuts().contains(QKeySequence(Qt::Key_Insert)));
    fx.Act("miShowHideToolbar")->trigger();
    QVERIFY(fx.Get<QWidget>("pnlFooter")->isVisible());
    QCOMPARE(fx.Act("miShowHideToolbar")->text(), QStringLiteral("Hide &Toolbar"));

    QCOMPARE(fx.Act("miShowHideSearchBar")->text(), QStringLiteral("Hide &Search Bar"));
    // Hiding the search bar hides pnlSearches and flips its caption to Show.
    fx.Act("miShowHideSearchBar")->trigger();
    QVERIFY(!fx.Get<QWidget>("pnlSearches")->isVisible());
    QCOMPARE(fx.Act("miShowHideSearchBar")->text(), QStringLiteral("Show &Search Bar"));
    // Find shows the search bar again.
    fx.Act("actFind")->trigger();
    QVERIFY(w->SearchVisible());
    QVERIFY(fx.Get<QWidget>("pnlSearches")->isVisible());
    // The toggle caption goes back to Hide along with the bar.
    QCOMPARE(fx.Act("miShowHideSearchBar")->text(), QStringLiteral("Hide &Search Bar"));
}

void TestMainFIWindow::searchAreaParksDelAndSpace() {
    const QString a = fx.NewNo();
    fx.Seed(false, {a});
    TfrmMainFI* w = fx.Open(false);
    // The window must be active for the focus waits and key clicks to reach the field.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QVERIFY(fx.Ctx().dtmFI->dsFIMainGrid->Locate(QStringLiteral("FINO"), a));
    // The user picks the Location page: its criteria become enterable.
    fx.Search()->SetActivePage(fx.Search()->tsLocation);
    fx.Search()->PageChange();
    QLineEdit* field = fx.Search()->edtStreet;
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    // While the street field has focus, Delete and Space are taken off miDelete and miFind, so
    // both shortcut lists are empty.
    QVERIFY(fx.Act("miDelete")->shortcuts().isEmpty());
    QVERIFY(fx.Act("miFind")->shortcuts().isEmpty());
    w->SetSearchVisible(false); // Space would show it again
    w->SetSearchVisible(true);
    field->setFocus();
    // Typing "A B", going Home and pressing Delete removes the A and leaves " B": the space and
    // the Delete both went into the text, not to the commands.
    QTest::keyClicks(field, QStringLiteral("A B"));
    QTest::keyClick(field, Qt::Key_Home);
    QTest::keyClick(field, Qt::Key_Delete);
    QCOMPARE(field->text(), QStringLiteral(" B"));
    // No delete question was asked.
    QVERIFY2(fx.Prompts().Records().isEmpty(), qPrintable(fx.Prompts().Texts().join('\n')));
    // Back in the grid the keys are the commands' again.
    fx.Grid()->setFocus();
    QTRY_VERIFY(fx.Grid()->hasFocus());
    // With the grid focused, each command holds exactly its one key again.
    QCOMPARE(fx.Act("miDelete")->shortcuts(), QList<QKeySequence>{QKeySequence(Qt::Key_Delete)});
    QCOMPARE(fx.Act("miFind")->shortcuts(), QList<QKeySequence>{QKeySequence(Qt::Key_Space)});
    // Delete in the grid now asks the delete question naming the seeded record, answered No.
    fx.Prompts().Answer(mrNo);
    QTest::keyClick(fx.Grid(), Qt::Key_Delete);
    QCOMPARE(fx.Prompts().Texts(),
             QStringList{QStringLiteral("ARE YOU SURE YOU WANT TO DELETE RECORD ") + a});
}

// The legend form exists only after the first trigger; it is a non-modal child with three items.
void TestMainFIWindow::legend() {
    TfrmMainFI* w = fx.Open(false);
    QVERIFY(!w->findChild<TfrmColorLegend*>(QStringLiteral("frmColorLegend")));
    fx.Act("miLegend")->trigger();
    auto* legend = w->findChild<TfrmColorLegend*>(QStringLiteral("frmColorLegend"));
    QVERIFY(legend);
    QVERIFY(legend->isVisible());
    QVERIFY(!legend->isModal());
    QCOMPARE(legend->ItemCount(), 3);
    const QList<TVhLegendPanel*> lines = legend->findChildren<TVhLegendPanel*>();
    QStringList texts;
    for (TVhLegendPanel* p : lines)
        texts << p->ItemDescription();
    QVERIFY(texts.contains(QStringLiteral("Search Warrant")));
    // A second trigger after hiding reuses the same form, shows it again and does not add items,
    // so the count stays 3.
    legend->hide();
    fx.Act("miLegend")->trigger();
    QCOMPARE(w->findChild<TfrmColorLegend*>(QStringLiteral("frmColorLegend")), legend);
    QCOMPARE(legend->ItemCount(), 3);
    QVERIFY(legend->isVisible());
}

void TestMainFIWindow::helpNotFound() {
    // Install and Uninstall bracket the test, so the help call runs through VhHtmlHelp here.
    InstallVhHtmlHelp();
    fx.Open(false);
    QVERIFY(ApplicationHelpFile().endsWith(QStringLiteral("ZeltoRMS_FieldInterview.chm")));
    // No file of that name is found, so the help action shows exactly one message that starts with
    // "Help file '" and ends with the file name and "' not found.".
    fx.Act("miHelp")->trigger();
    QCOMPARE(fx.Prompts().Records().size(), 1);
    const QString text = fx.Prompts().LastText();
    QVERIFY2(text.startsWith(QStringLiteral("Help file '")) &&
                 text.endsWith(QStringLiteral("ZeltoRMS_FieldInterview.chm' not found.")),
             qPrintable(text));
    QCOMPARE(fx.Act("miHelp")->shortcut(), QKeySequence(Qt::Key_F1));
    UninstallVhHtmlHelp();
}

QTEST_MAIN(TestMainFIWindow)
#include "tst_mainfi_window.moc"
