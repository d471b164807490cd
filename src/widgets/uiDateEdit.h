#pragma once
// TVhDateEdit is a date edit with a calendar button and an empty state: it
// starts empty, shows nothing while empty, and is emptied by Clear() or by
// Delete/Backspace while its whole text is selected.  Typing a digit, a step
// key or opening the calendar in an empty edit starts from today's date.  A
// year typed with two digits is read, when the edit is left or Enter is
// pressed, as a year of the hundred years from TwoDigitYearStart (1930 to
// 2029 unless changed).

#include <QDate>
#include <QDateEdit>

class TVhDateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit TVhDateEdit(QWidget* parent = nullptr);

    bool IsEmpty() const;
    // Empties the edit.
    void Clear();
    // The date, or an invalid date while empty.
    QDate Date() const;
    // An invalid date empties the edit.
    void SetDate(const QDate& date);

    int TwoDigitYearStart() const { return FTwoDigitYearStart; }
    void SetTwoDigitYearStart(int year) { FTwoDigitYearStart = year; }

signals:
    // The edit was emptied or got a date.
    void EmptyChanged(bool empty);
    // A day was clicked or activated in the calendar pop-up.
    void CalendarDayChosen();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool FWasEmpty = true;
    // The calendar pop-up is made by Qt when first opened; its calendar is
    // connected then.
    bool FCalendarConnected = false;
    void ConnectCalendar();
    int FTwoDigitYearStart = 1930;
    void StartFromToday();
    void ExpandTwoDigitYear();
    void NotifyEmpty();
};
