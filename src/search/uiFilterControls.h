#pragma once
// Qt widgets bound to search filters.
//
// The filters (utFilter.h) read and write their controls through small link
// interfaces; the links here connect them to Qt widgets:
//   TFilterLineEditLink     a QLineEdit (the text)
//   TFilterLookupComboLink  a QComboBox on a model: the text is the shown
//                           (model) column, the value the key column of the row
//   TFilterMappedComboLink  a QComboBox whose items carry their stored code as
//                           item data (shown text, stored code)
//   TFilterCheckBoxLink     a check box (Enabled and soundex check boxes)
//   TFilterDateEditLink     a TVhDateEdit; an empty edit reads as 0
// A filter owns its links; a link follows its widget with a QPointer, so a
// widget freed first leaves a link that reads empty and writes nothing.
//
// TVhDateEdit is a date edit with a calendar button and an empty state: it
// starts empty, shows nothing while empty, and is emptied by Clear() or by
// Delete/Backspace while its whole text is selected.  Typing a digit, a step
// key or opening the calendar in an empty edit starts from today's date.  A
// year typed with two digits is read, when the edit is left or Enter is
// pressed, as a year of the hundred years from TwoDigitYearStart (1930 to
// 2029 unless changed).

#include "search/utFilter.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>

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

class TFilterLineEditLink final : public IFilterEditControl {
public:
    explicit TFilterLineEditLink(QLineEdit* edit) : FEdit(edit) {}
    TKind Kind() const override { return ekText; }
    // The text without control characters (a one-line value holds none).
    QString Text() const override;
    void SetText(const QString& text) override;
    QString Value() const override { return Text(); }
    void SetValue(const QString& value) override { SetText(value); }
    void SetControlEnabled(bool enabled) override;

private:
    QPointer<QLineEdit> FEdit;
};

class TFilterLookupComboLink final : public IFilterEditControl {
public:
    // keyColumn: the model column that holds the value; the combo shows its
    // own model column.
    TFilterLookupComboLink(QComboBox* combo, int keyColumn) : FCombo(combo), FKeyColumn(keyColumn) {}
    TKind Kind() const override { return ekLookupCombo; }
    QString Text() const override;
    // Chooses the item with this text; no such item empties the combo.
    void SetText(const QString& text) override;
    QString Value() const override;
    // Chooses the row with this key; no such row empties the combo.
    void SetValue(const QString& value) override;
    void SetControlEnabled(bool enabled) override;

private:
    QPointer<QComboBox> FCombo;
    int FKeyColumn;
};

class TFilterMappedComboLink final : public IFilterEditControl {
public:
    // role: the item data role that holds the stored code.
    explicit TFilterMappedComboLink(QComboBox* combo, int role = Qt::UserRole) : FCombo(combo), FRole(role) {}
    TKind Kind() const override { return ekMappedCombo; }
    QString Text() const override;
    void SetText(const QString& text) override;
    QString Value() const override;
    void SetValue(const QString& value) override;
    void SetControlEnabled(bool enabled) override;

private:
    QPointer<QComboBox> FCombo;
    int FRole;
};

class TFilterCheckBoxLink final : public IFilterCheckControl {
public:
    explicit TFilterCheckBoxLink(QAbstractButton* box) : FBox(box) {}
    bool Checked() const override;
    // silent: no toggled/clicked signal reaches the box's handlers.
    void SetChecked(bool checked, bool silent) override;

private:
    QPointer<QAbstractButton> FBox;
};

class TFilterDateEditLink final : public IFilterDateControl {
public:
    explicit TFilterDateEditLink(TVhDateEdit* edit) : FEdit(edit) {}
    // 0 while empty; raises EConvertError while the edit holds text that is
    // not a date (typing not finished).
    double DateValue() const override;
    void SetDateValue(double value) override;
    void SetControlEnabled(bool enabled) override;

private:
    QPointer<TVhDateEdit> FEdit;
};
