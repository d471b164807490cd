#include "widgets/uiDateEdit.h"

#include "core/utClock.h"
#include "core/utDateFormat.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>

// ---------------------------------------------------------------------------
// TVhDateEdit
//
// The empty state is the edit's minimum date, which the edit shows as a
// blank special-value text.

namespace {
const QDate& EmptyDate() {
    static const QDate d(100, 1, 1);
    return d;
}
} // namespace

TVhDateEdit::TVhDateEdit(QWidget* parent) : QDateEdit(parent) {
    setCalendarPopup(true);
    setDisplayFormat(ShortDateFormat());
    setMinimumDate(EmptyDate());
    setSpecialValueText(QStringLiteral(" "));
    setDate(EmptyDate());
    connect(this, &QDateEdit::dateChanged, this, [this] { NotifyEmpty(); });
}

bool TVhDateEdit::IsEmpty() const {
    return date() <= minimumDate();
}

void TVhDateEdit::Clear() {
    setDate(minimumDate());
}

QDate TVhDateEdit::Date() const {
    return IsEmpty() ? QDate() : date();
}

void TVhDateEdit::SetDate(const QDate& date) {
    if (date.isValid())
        setDate(date);
    else
        Clear();
}

void TVhDateEdit::NotifyEmpty() {
    const bool empty = IsEmpty();
    if (empty != FWasEmpty) {
        FWasEmpty = empty;
        emit EmptyChanged(empty);
    }
}

void TVhDateEdit::StartFromToday() {
    setDate(Clock().Today());
    setCurrentSectionIndex(0);
    setSelectedSection(currentSection());
}

// The text with a year of at most two significant digits ("24", "0024", and
// the "0000" the edit makes of "00") written as a year of the hundred years
// from TwoDigitYearStart, when the result is a date in the display format.
void TVhDateEdit::ExpandTwoDigitYear() {
    if (hasAcceptableInput() || !displayFormat().contains(QLatin1String("yyyy")))
        return;
    const QString text = lineEdit()->text().trimmed();
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    for (auto it = digits.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString run = m.captured();
        if (run.size() > 4 || run.toInt() >= 100)
            continue;
        int year = 1900 + run.toInt();
        while (year < FTwoDigitYearStart)
            year += 100;
        while (year >= FTwoDigitYearStart + 100)
            year -= 100;
        QString candidate = text;
        candidate.replace(m.capturedStart(), m.capturedLength(), QString::number(year));
        const QDate d = QDate::fromString(candidate, displayFormat());
        if (d.isValid() && d.year() == year) {
            setDate(d);
            return;
        }
    }
}

// Qt makes the calendar pop-up when a click or a key first opens it.
void TVhDateEdit::ConnectCalendar() {
    if (FCalendarConnected || !calendarPopup())
        return;
    if (auto* cal = findChild<QCalendarWidget*>()) {
        FCalendarConnected = true;
        connect(cal, &QCalendarWidget::clicked, this, &TVhDateEdit::CalendarDayChosen);
        connect(cal, &QCalendarWidget::activated, this, &TVhDateEdit::CalendarDayChosen);
    }
}

void TVhDateEdit::focusOutEvent(QFocusEvent* event) {
    ExpandTwoDigitYear();
    QDateEdit::focusOutEvent(event);
}

void TVhDateEdit::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        ExpandTwoDigitYear();
    const bool erase = key == Qt::Key_Delete || key == Qt::Key_Backspace;
    if (IsEmpty()) {
        const bool digit = key >= Qt::Key_0 && key <= Qt::Key_9;
        const bool step =
            key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
        if (step) {
            StartFromToday();
            event->accept();
            return;
        }
        if (digit)
            StartFromToday(); // the digit then replaces the first part
        else if (erase) {
            event->accept();
            return;
        }
    } else if (erase && !lineEdit()->text().isEmpty() && lineEdit()->selectedText() == lineEdit()->text()) {
        Clear();
        event->accept();
        return;
    }
    QDateEdit::keyPressEvent(event);
    ConnectCalendar();
}

void TVhDateEdit::mousePressEvent(QMouseEvent* event) {
    // The calendar opens on today's month rather than on the empty state's.
    if (IsEmpty() && isEnabled() && !isReadOnly())
        StartFromToday();
    QDateEdit::mousePressEvent(event);
    ConnectCalendar();
}
