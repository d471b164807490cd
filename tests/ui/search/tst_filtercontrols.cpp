// Search filters bound to Qt widgets: text edit, look-up combo on a model,
// combo with a value map, check boxes and the date edit with an empty state.

#include "core/utClock.h"
#include "core/utDateFormat.h"
#include "db/VhDialect.h"
#include "ui/search/uiFilterControls.h"
#include "widgets/uiEditHelpers.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

namespace {
// Converts a calendar date with DateToFilterValue, so that the expected values come from the same
// conversion the links use rather than from hard-coded numbers.
double D(int y, int m, int d) {
    return DateToFilterValue(QDate(y, m, d));
}

// Reasons as a look-up model: code (key) and description (shown).
QStandardItemModel* ReasonModel(QObject* parent) {
    // Starts with zero rows and two columns: column 0 holds the code and column 1 the description.
    // Giving it a parent means Qt deletes it together with the combo.
    auto* m = new QStandardItemModel(0, 2, parent);
    const QList<QPair<QString, QString>> rows{
        {"001", "Suspicious Person"}, {"007", "Traffic Stop"}, {"012", "Loitering"}};
    // Appends one row per pair in the order listed, so row 1 is "007"/"Traffic Stop" and row 2 is
    // "012"/"Loitering". The tests below choose rows by these indexes.
    for (const auto& r : rows)
        m->appendRow({new QStandardItem(r.first), new QStandardItem(r.second)});
    return m;
}
} // namespace

// QtTest runs each private slot as a test function. initTestCase runs once before all of them, and
// each _data slot supplies the rows for the test of the same name.
class TestFilterControls : public QObject {
    Q_OBJECT
private slots:
    // Sets the M/d/yyyy format once. Every expected date text below depends on it, for example
    // "2/29/2020" and "Before 1/31/2020".
    void initTestCase() { SetShortDateFormat(QStringLiteral("M/d/yyyy")); }

    void lineEdit();
    void lookupCombo();
    void mappedCombo();
    void checkBoxes();
    void dateEditEmptyState();
    void dateEditTyping();
    void dateEditCalendarDay();
    void dateEditTwoDigitYears_data();
    void dateEditTwoDigitYears();
    void dateRangeThroughEdits();
    void widgetFreedBeforeFilter();
    void whatTheControlsCannotHold_data();
    void whatTheControlsCannotHold();
    void datesTheEditCannotShow();
};

void TestFilterControls::lineEdit() {
    QLineEdit edit;
    TStringFilter f(QStringLiteral("FINO"));
    f.SetExactMatch(false);
    // The link is attached while the filter is still disabled. The next check shows that attaching
    // it disables the edit until SetEnabled(true).
    f.SetCustomEdit(std::make_unique<TFilterLineEditLink>(&edit));
    QVERIFY(!edit.isEnabled());
    f.SetEnabled(true);
    QVERIFY(edit.isEnabled());

    // The apostrophe is typed key by key, so the later SQL check covers quoting of text that
    // really came from the keyboard.
    QTest::keyClicks(&edit, QStringLiteral("O'B"));
    f.UpdateFromControls();
    QCOMPARE(f.FieldString(), QStringLiteral("O'B"));
    // The single quote is doubled inside the literal, and the match that is not exact adds a
    // trailing %: "O'B" becomes 'O''B%'.
    QCOMPARE(f.FilterStr(DialectFor(TVhBackend::SQLServer)), QStringLiteral("(FINO LIKE 'O''B%')"));
    QCOMPARE(f.DisplayText(), QStringLiteral("O'B"));

    // Control characters pasted into the box do not reach the filter.
    edit.setText(QStringLiteral("A") + QChar(0x001F) + QStringLiteral("B") + QChar(0x0003));
    // Bypasses key filtering with setText. Reading the controls drops U+001F and U+0003, so "A",
    // U+001F, "B", U+0003 becomes "AB".
    f.UpdateFromControls();
    QCOMPARE(f.FieldString(), QStringLiteral("AB"));

    // SetFieldString changes only the filter. The edit shows "XYZ" only after UpdateControls
    // pushes the value out.
    f.SetFieldString(QStringLiteral("XYZ"));
    f.UpdateControls();
    QCOMPARE(edit.text(), QStringLiteral("XYZ"));
}

void TestFilterControls::lookupCombo() {
    QComboBox combo;
    combo.setModel(ReasonModel(&combo));
    combo.setModelColumn(1);
    // Clears the selection, so that the first read finds nothing chosen and yields an empty
    // string.
    combo.setCurrentIndex(-1);
    TStringFilter f(QStringLiteral("REASON"));
    f.SetExactMatch(false);
    // The 0 names the key column. The combo itself displays column 1 through setModelColumn.
    f.SetCustomEdit(std::make_unique<TFilterLookupComboLink>(&combo, 0));
    f.SetUseLookupValue(true);
    f.SetEnabled(true);

    f.UpdateFromControls();
    QCOMPARE(f.FieldString(), QString()); // nothing chosen
    // Choosing row 1 with UseLookupValue on stores the key column ("007") in the filter.
    // DisplayText still gives the shown description.
    combo.setCurrentIndex(1);
    f.UpdateFromControls();
    QCOMPARE(f.FieldString(), QStringLiteral("007"));
    QCOMPARE(f.DisplayText(), QStringLiteral("Traffic Stop"));
    QCOMPARE(f.FilterStr(DialectFor(TVhBackend::SQLite)), QStringLiteral("(REASON LIKE '007%')"));

    f.SetFieldString(QStringLiteral("012"));
    f.UpdateControls();
    QCOMPARE(combo.currentText(), QStringLiteral("Loitering"));
    // An unknown code clears the selection to -1 instead of leaving "Loitering" selected.
    f.SetFieldString(QStringLiteral("999")); // no such code: nothing chosen
    f.UpdateControls();
    QCOMPARE(combo.currentIndex(), -1);

    // Without UseLookupValue the shown text is the value.
    f.SetUseLookupValue(false);
    // With UseLookupValue off, both directions use column 1. Row 0 reads as "Suspicious Person",
    // and writing "Traffic Stop" selects row 1.
    combo.setCurrentIndex(0);
    f.UpdateFromControls();
    QCOMPARE(f.FieldString(), QStringLiteral("Suspicious Person"));
    f.SetFieldString(QStringLiteral("Traffic Stop"));
    f.UpdateControls();
    QCOMPARE(combo.currentIndex(), 1);
}

void TestFilterControls::mappedCombo() {
    QComboBox combo;
    // addItem stores each code as item data, so the mapped link can translate between the shown
    // text and the code in both directions.
    combo.addItem(QStringLiteral("Field Interview"), QStringLiteral("F"));
    combo.addItem(QStringLiteral("Intelligence"), QStringLiteral("I"));
    combo.addItem(QStringLiteral("Search Warrant"), QStringLiteral("S"));
    TStringFilter f(QStringLiteral("FITYPE"));
    f.SetCustomEdit(std::make_unique<TFilterMappedComboLink>(&combo));
    f.SetUseLookupValue(true);
    combo.setCurrentIndex(2);
    f.UpdateFromControls();
    QCOMPARE(f.FieldString(), QStringLiteral("S"));
    QCOMPARE(f.DisplayText(), QStringLiteral("Search Warrant"));
    f.SetFieldString(QStringLiteral("I"));
    f.UpdateControls();
    QCOMPARE(combo.currentText(), QStringLiteral("Intelligence"));
    // An empty field string deselects the combo rather than leaving the last item chosen.
    f.SetFieldString(QString());
    f.UpdateControls();
    QCOMPARE(combo.currentIndex(), -1);
}

void TestFilterControls::checkBoxes() {
    QCheckBox enabledBox;
    QCheckBox soundexBox;
    // The spies count toggled signals. This tells apart changes made silently by the filter from
    // changes that fire the boxes' handlers.
    QSignalSpy enabledToggles(&enabledBox, &QCheckBox::toggled);
    QSignalSpy soundexToggles(&soundexBox, &QCheckBox::toggled);
    TFilterList list;
    auto* f = new TStringFilter(QStringLiteral("NAME"));
    list.Add(f);
    f->SetEnabledCheckBox(std::make_unique<TFilterCheckBoxLink>(&enabledBox));
    f->SetSoundexCheckBox(std::make_unique<TFilterCheckBoxLink>(&soundexBox));

    enabledBox.setChecked(true);
    soundexBox.setChecked(true);
    // Resets the counts after the user-like setChecked calls, so later counts reflect only changes
    // made by the filter or the list.
    enabledToggles.clear();
    soundexToggles.clear();
    // Reads both boxes into every filter of the list. The checks that follow show Enabled,
    // FilterInUse and UseSoundex all taking the checked state.
    list.UpdateAllFromControls();
    QVERIFY(f->Enabled());
    QVERIFY(f->FilterInUse());
    QVERIFY(f->UseSoundex());

    // The soundex box is set without firing its handlers.
    f->SetUseSoundex(false);
    QVERIFY(!soundexBox.isChecked());
    QCOMPARE(soundexToggles.count(), 0);
    // The Enabled box follows the filter when it is in use.
    f->SetEnabled(false);
    list.UpdateAllControls();
    QVERIFY(!enabledBox.isChecked());
    // The count of 1 shows that UpdateAllControls changes the Enabled box with its signal firing,
    // unlike SetUseSoundex above.
    QCOMPARE(enabledToggles.count(), 1);
    // Back to the default without firing.
    list.SetAllEnabledCheckBoxToDefault(true);
    QVERIFY(enabledBox.isChecked());
    QCOMPARE(enabledToggles.count(), 1);
}

void TestFilterControls::dateEditEmptyState() {
    TVhDateEdit edit;
    QVERIFY(edit.IsEmpty());
    QVERIFY(!edit.Date().isValid());
    QCOMPARE(edit.text().trimmed(), QString());
    QVERIFY(edit.calendarPopup());
    TFilterDateEditLink link(&edit);
    // An empty edit reads as the value 0.0 through the link. 0 is the link's marker for "no date".
    QCOMPARE(link.DateValue(), 0.0);

    // EmptyChanged carries the new empty state as its first argument. The first change must
    // therefore report false.
    QSignalSpy emptyChanges(&edit, &TVhDateEdit::EmptyChanged);
    // Uses the leap day 2020-02-29 to check that the date, the M/d/yyyy text and the value all
    // round-trip exactly.
    link.SetDateValue(D(2020, 2, 29));
    QCOMPARE(edit.Date(), QDate(2020, 2, 29));
    QCOMPARE(edit.text(), QStringLiteral("2/29/2020"));
    QCOMPARE(link.DateValue(), D(2020, 2, 29));
    QCOMPARE(emptyChanges.count(), 1);
    QCOMPARE(emptyChanges.at(0).at(0).toBool(), false);

    // Writing 0 empties the edit again and emits a second EmptyChanged.
    link.SetDateValue(0);
    QVERIFY(edit.IsEmpty());
    QCOMPARE(link.DateValue(), 0.0);
    QCOMPARE(emptyChanges.count(), 2);
    edit.SetDate(QDate(2021, 1, 1));
    // An invalid QDate passed to SetDate also empties the edit, just as the value 0 does through
    // the link.
    edit.SetDate(QDate());
    QVERIFY(edit.IsEmpty());
}

void TestFilterControls::dateEditCalendarDay() {
    TVhDateEdit edit;
    // Fixes the width so that a click 6 pixels inside the right edge lands on the drop-down
    // button.
    edit.resize(140, edit.sizeHint().height());
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    // The pop-up calendar is made when it is first opened, not with the edit.
    QVERIFY(!edit.findChild<QCalendarWidget*>());
    QSignalSpy chosen(&edit, &TVhDateEdit::CalendarDayChosen);

    // A click on the button at the right opens it (on today's month).
    QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(edit.width() - 6, edit.height() / 2));
    auto* cal = edit.findChild<QCalendarWidget*>();
    QVERIFY(cal);
    QVERIFY(cal->isVisible());
    QCOMPARE(chosen.count(), 0);

    // A click on a day of the month view picks it.
    auto* view = cal->findChild<QTableView*>();
    QVERIFY(view);
    // The date in this cell depends on the month on show, which is today's. The test therefore
    // compares with selectedDate instead of a fixed date.
    const QModelIndex day = view->model()->index(3, 3);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(day).center());
    QCOMPARE(chosen.count(), 1);
    QVERIFY(!edit.IsEmpty());
    QCOMPARE(edit.Date(), cal->selectedDate());
}

void TestFilterControls::dateEditTyping() {
    // Fixes "today" at 2024-06-15 for the edit. The step key and the first digit start from that
    // date, which makes the expected dates certain.
    TFixedClock clock(QDateTime(QDate(2024, 6, 15), QTime(9, 0)));
    TVhDateEdit edit;
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    // Erasing an empty edit keeps it empty.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QVERIFY(edit.IsEmpty());
    // A step key in an empty edit starts at today.
    QTest::keyClick(&edit, Qt::Key_Up);
    QCOMPARE(edit.Date(), QDate(2024, 6, 15));
    // Delete with the whole text selected empties it again.
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Delete);
    QVERIFY(edit.IsEmpty());
    // Typing a digit in an empty edit starts from today and types into the month.
    QTest::keyClick(&edit, Qt::Key_3);
    QVERIFY(!edit.IsEmpty());
    QCOMPARE(edit.Date().year(), 2024);
    QCOMPARE(edit.Date().month(), 3);
    QCOMPARE(edit.Date().day(), 15);
}

void TestFilterControls::dateEditTwoDigitYears_data() {
    // The rows show the century rule: 00 to 29 become 20xx (24 gives 2024, 29 gives 2029), and 30
    // to 99 become 19xx (30 gives 1930). Four digits such as 1776 are kept as typed.
    QTest::addColumn<QString>("year"); // typed into the year of 1/5/2020
    // When true, Return commits the year; when false, moving the focus to the other widget commits
    // it.
    QTest::addColumn<bool>("enter");
    QTest::addColumn<QDate>("date");
    QTest::newRow("24, leaving") << "24" << false << QDate(2024, 1, 5);
    QTest::newRow("29, Enter") << "29" << true << QDate(2029, 1, 5);
    QTest::newRow("30") << "30" << false << QDate(1930, 1, 5);
    QTest::newRow("99") << "99" << true << QDate(1999, 1, 5);
    QTest::newRow("00") << "00" << false << QDate(2000, 1, 5);
    QTest::newRow("four digits") << "1776" << false << QDate(1776, 1, 5);
}

void TestFilterControls::dateEditTwoDigitYears() {
    QFETCH(QString, year);
    QFETCH(bool, enter);
    QFETCH(QDate, date);
    // A second widget in an active window is needed so that the focus can really leave the edit
    // and trigger its commit.
    QWidget window;
    auto* edit = new TVhDateEdit(&window);
    auto* other = new QLineEdit(&window);
    other->move(0, 40);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    // A known date with the year section selected makes the typed digits replace only the year of
    // 1/5/2020.
    edit->SetDate(QDate(2020, 1, 5));
    edit->setCurrentSection(QDateTimeEdit::YearSection);
    edit->setSelectedSection(QDateTimeEdit::YearSection);
    QTest::keyClicks(edit, year);
    if (enter)
        QTest::keyClick(edit, Qt::Key_Return);
    else
        other->setFocus();
    QCOMPARE(edit->Date(), date);
    QVERIFY(edit->hasAcceptableInput());
}

void TestFilterControls::dateRangeThroughEdits() {
    TVhDateEdit fromEdit;
    TVhDateEdit toEdit;
    TDateRangeFilter f(QStringLiteral("DATE"), TDateRange{});
    f.SetFieldTitle(QStringLiteral("Date"));
    f.SetFromDatePicker(std::make_unique<TFilterDateEditLink>(&fromEdit));
    f.SetToDatePicker(std::make_unique<TFilterDateEditLink>(&toEdit));
    QVERIFY(!fromEdit.isEnabled() && !toEdit.isEnabled());
    f.SetEnabled(true);
    QVERIFY(fromEdit.isEnabled() && toEdit.isEnabled());

    // With both edits empty, the range is TDateRange{} and the filter text is empty, so the filter
    // adds no condition.
    f.UpdateFromControls(); // both empty
    QCOMPARE(f.FieldDateRange(), TDateRange{});
    QCOMPARE(f.FilterStr(DialectFor(TVhBackend::SQLServer)), QString());

    toEdit.SetDate(QDate(2020, 1, 31));
    f.UpdateFromControls();
    // With only the To date set, the range reads as open-ended: "Before 1/31/2020".
    QCOMPARE(f.DisplayText(), QStringLiteral("Before 1/31/2020"));
    fromEdit.SetDate(QDate(2020, 1, 1));
    f.UpdateFromControls();
    // The SQL Server dialect writes dates as 'yyyymmdd' inside an inclusive BETWEEN.
    QCOMPARE(f.FilterStr(DialectFor(TVhBackend::SQLServer)),
             QStringLiteral("(DATE BETWEEN '20200101' AND '20200131')"));

    // The user moves the start after the end: the end follows, and shows at once.
    fromEdit.SetDate(QDate(2020, 2, 10));
    f.UpdateFromControls();
    f.UpdateControls();
    QCOMPARE(toEdit.Date(), QDate(2020, 2, 10));

    // An unfinished date keeps the range and puts it back into the edits.
    toEdit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&toEdit));
    toEdit.selectAll();
    QTest::keyClick(&toEdit, Qt::Key_Backspace); // clears the whole text: empty state
    QVERIFY(toEdit.IsEmpty());
    toEdit.SetDate(QDate(2020, 3, 3));
    toEdit.setCurrentSection(QDateTimeEdit::DaySection);
    toEdit.setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClick(&toEdit, Qt::Key_Backspace); // "3/" + "" + "/2020": not a date
    QVERIFY2(!toEdit.hasAcceptableInput(), qPrintable(toEdit.text()));
    // The half-typed text makes the link throw EConvertError. UpdateFromControls then keeps the
    // last range (2/10/2020 to 2/10/2020) and writes it back into the edit instead of passing the
    // error on.
    QVERIFY_THROWS_EXCEPTION(EConvertError, TFilterDateEditLink(&toEdit).DateValue());
    f.UpdateFromControls();
    QCOMPARE(f.FieldDateRange(), (TDateRange{D(2020, 2, 10), D(2020, 2, 10)}));
    QCOMPARE(toEdit.Date(), QDate(2020, 2, 10));
    QVERIFY(toEdit.hasAcceptableInput());
}

void TestFilterControls::widgetFreedBeforeFilter() {
    TStringFilter f(QStringLiteral("FINO"));
    TDateRangeFilter d(QStringLiteral("DATE"), TDateRange{});
    {
        // These widgets have no parent, so the explicit deletes below end them while the links
        // still point at them.
        auto* edit = new QLineEdit(QStringLiteral("A"));
        auto* from = new TVhDateEdit();
        auto* to = new TVhDateEdit();
        f.SetCustomEdit(std::make_unique<TFilterLineEditLink>(edit));
        d.SetFromDatePicker(std::make_unique<TFilterDateEditLink>(from));
        d.SetToDatePicker(std::make_unique<TFilterDateEditLink>(to));
        delete edit;
        delete from;
        delete to;
    }
    // After the widgets are gone, every update call still runs, and the filters read as empty: an
    // empty string and an empty range.
    f.SetEnabled(true);
    f.UpdateFromControls();
    f.UpdateControls();
    QCOMPARE(f.FieldString(), QString());
    d.SetEnabled(true);
    d.UpdateFromControls();
    d.UpdateControls();
    QCOMPARE(d.FieldDateRange(), TDateRange{});
}

// What a control says it cannot hold is exactly what it would not give back
// unchanged: a value written into it and read again.
void TestFilterControls::whatTheControlsCannotHold_data() {
    // Each row gives the control kind, the value, whether it is written as the code (true) or as
    // the shown text, and the expected refusal, where "" means the control can hold the value.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("asValue");
    QTest::addColumn<QString>("refusal");
    const QString longer = QStringLiteral("is longer than the 8 characters its box takes");
    const QString notListed = QStringLiteral("is not in its list");
    // The number box takes at most 8 characters: "12345678" fits and "123456789" is refused.
    QTest::newRow("eight characters") << "number"
                                      << "12345678" << false << "";
    QTest::newRow("nine characters") << "number"
                                     << "123456789" << false << longer;
    QTest::newRow("lower case") << "number"
                                << "12a" << false
                                << "has lower-case letters, and its box takes upper case only";
    QTest::newRow("quote and wildcards") << "number"
                                         << "O'B %_" << false << "";
    QTest::newRow("tab") << "number"
                         << "A\tB" << false << "has a control character (U+0009) that its box cannot take";
    QTest::newRow("empty") << "number"
                           << "" << false << "";
    QTest::newRow("line break in a plain edit")
        << "text"
        << "a\nb" << false << "has a control character (U+000A) that its box cannot take";
    QTest::newRow("DEL") << "text"
                         << "a\x7f" << false << "has a control character (U+007F) that its box cannot take";
    // A plain edit accepts lower case and non-ASCII letters. Only the upper-case number box
    // refuses lower case.
    QTest::newRow("lower case in a plain edit") << "text" << QString::fromUtf8("Zo\xc3\xab") << false << "";
    QTest::newRow("state characters in a plain edit")
        << "text" << QStringLiteral("\x02X\x03") << false
        << "has a control character (U+0002) that its box cannot take";
    QTest::newRow("code in the list") << "lookup"
                                      << "007" << true << "";
    QTest::newRow("code not in the list") << "lookup"
                                          << "999" << true << notListed;
    // "00" is refused even though it begins "001" and "007": a code must match an entry whole.
    QTest::newRow("code prefix") << "lookup"
                                 << "00" << true << notListed;
    QTest::newRow("no code") << "lookup"
                             << "" << true << "";
    QTest::newRow("shown text in the list") << "lookup"
                                            << "Traffic Stop" << false << "";
    QTest::newRow("shown text not in the list") << "lookup"
                                                << "Traffic" << false << notListed;
    QTest::newRow("mapped code") << "mapped"
                                 << "I" << true << "";
    // Mapped codes are compared with case: "i" does not match "I".
    QTest::newRow("mapped code in another case") << "mapped"
                                                 << "i" << true << notListed;
    QTest::newRow("mapped text") << "mapped"
                                 << "Intelligence" << false << "";
    QTest::newRow("mapped text not there") << "mapped"
                                           << "Intel" << false << notListed;
}

void TestFilterControls::whatTheControlsCannotHold() {
    QFETCH(QString, control);
    QFETCH(QString, value);
    QFETCH(bool, asValue);
    QFETCH(QString, refusal);
    QLineEdit edit;
    QComboBox combo;
    // Only the control picked by the row gets a link. The other widget stays unused.
    std::unique_ptr<IFilterEditControl> link;
    if (control == QLatin1String("number")) {
        edit.setMaxLength(8);
        // Makes the box take upper case only, which is the reason "12a" is refused.
        SetUpperCaseInput(&edit);
        link = std::make_unique<TFilterLineEditLink>(&edit);
    } else if (control == QLatin1String("text")) {
        link = std::make_unique<TFilterLineEditLink>(&edit);
    } else if (control == QLatin1String("lookup")) {
        combo.setModel(ReasonModel(&combo));
        combo.setModelColumn(1);
        link = std::make_unique<TFilterLookupComboLink>(&combo, 0);
    } else {
        combo.addItem(QStringLiteral("Field Interview"), QStringLiteral("F"));
        combo.addItem(QStringLiteral("Intelligence"), QStringLiteral("I"));
        link = std::make_unique<TFilterMappedComboLink>(&combo);
    }
    // The refusal must match what happens when the value is written and read back. For example,
    // "999" read back from the lookup is not "999", so its refusal is not empty.
    QCOMPARE(link->CannotHold(value, asValue), refusal);
    if (asValue)
        link->SetValue(value);
    else
        link->SetText(value);
    const QString back = asValue ? link->Value() : link->Text();
    QCOMPARE(back == value, refusal.isEmpty());
}

void TestFilterControls::datesTheEditCannotShow() {
    TVhDateEdit edit;
    TFilterDateEditLink link(&edit);
    // 0 is the empty edit, which can always be held.
    QCOMPARE(link.CannotHold(0), QString()); // the empty edit
    // The lowest and highest dates the edit takes, plus a leap day, must round-trip exactly.
    for (const QDate& d : {QDate(1899, 12, 31), QDate(2024, 2, 29), QDate(9999, 12, 31)}) {
        QCOMPARE(link.CannotHold(D(d.year(), d.month(), d.day())), QString());
        link.SetDateValue(D(d.year(), d.month(), d.day()));
        QCOMPARE(link.DateValue(), D(d.year(), d.month(), d.day()));
    }
    // Before 30 December 1899 the value is negative: the edit would be emptied.
    for (const QDate& d : {QDate(1899, 12, 29), QDate(1800, 1, 1), QDate(1700, 6, 1)}) {
        // 12/29/1899 lies before 12/31/1899, the first date the box takes, so it is refused with
        // the range in the message and does not come back unchanged.
        QCOMPARE(link.CannotHold(D(d.year(), d.month(), d.day())),
                 QStringLiteral("has a date outside the dates its box takes (12/31/1899 to 12/31/9999)"));
        link.SetDateValue(D(d.year(), d.month(), d.day()));
        QVERIFY(link.DateValue() != D(d.year(), d.month(), d.day()));
    }
}

// QTEST_MAIN creates the application and runs the slots. The .moc include supplies the meta-object
// code for the Q_OBJECT class declared in this .cpp.
QTEST_MAIN(TestFilterControls)
#include "tst_filtercontrols.moc"
