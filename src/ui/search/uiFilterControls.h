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
// CannotHold tells what a widget would do to a value written into it: a
// line edit drops control characters, cuts the text at its maximum length
// and lets its validator change it (upper case); a combo finds no item for
// a code or text that is not in its list; a date edit empties itself for a
// date before 30 December 1899 and keeps to its range of dates.

#include "logic/search/utFilter.h"
#include "widgets/uiDateEdit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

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
    QString CannotHold(const QString& value, bool asValue) const override;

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
    QString CannotHold(const QString& value, bool asValue) const override;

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
    QString CannotHold(const QString& value, bool asValue) const override;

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
    QString CannotHold(double value) const override;

private:
    QPointer<TVhDateEdit> FEdit;
};
