/*
 * Implements the links that let search filters read, write, enable and check Qt widgets. Every
 * method first tests its QPointer, so a widget already freed reads as empty or false and ignores
 * writes. The line edit gives the same string for text and value. The lookup combo maps a value to
 * a model row through the key column under the combo's root index, and the mapped combo maps it
 * through the item data in one role. CannotHold runs the test that the matching write would pass
 * or fail. It returns an empty string when the value fits, else a phrase that completes a sentence
 * about the value.
 */
#include "ui/search/uiFilterControls.h"

#include "core/utClock.h"
#include "core/utDateFormat.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QCalendarWidget>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QValidator>
#include <algorithm>

// ---------------------------------------------------------------------------
// Links

QString TFilterLineEditLink::Text() const {
    if (!FEdit)
        return QString();
    QString t = FEdit->text();
    // Drops every code point below 0x20 and DEL (0x7F), the same set that CannotHold reports; for
    // example "AB<tab>C" reads as "ABC".
    t.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
    return t;
}

void TFilterLineEditLink::SetText(const QString& text) {
    if (FEdit)
        FEdit->setText(text);
}

void TFilterLineEditLink::SetControlEnabled(bool enabled) {
    if (FEdit)
        FEdit->setEnabled(enabled);
}

QString TFilterLineEditLink::CannotHold(const QString& value, bool) const {
    if (!FEdit)
        return QString();
    for (QChar c : value)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QStringLiteral("has a control character (U+%1) that its box cannot take")
                .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')));
    // Sizes are counted in UTF-16 units, as QLineEdit::maxLength counts them; a 12-unit value
    // against a maxLength of 10 is reported.
    if (value.size() > FEdit->maxLength())
        return QStringLiteral("is longer than the %1 characters its box takes").arg(FEdit->maxLength());
    // The edit's validator sees every text written into it, and may change it.
    if (const QValidator* validator = FEdit->validator()) {
        // The validator works on a copy with the cursor at its end, so any fixing it does shows up
        // as a difference from value.
        QString text = value;
        int position = int(text.size());
        if (validator->validate(text, position) == QValidator::Invalid)
            return QStringLiteral("is not a text its box takes");
        if (text != value) {
            // A result equal to the upper-cased value means only the letter case changed; for
            // example "ab1" validated to "AB1" gives the upper-case message.
            if (text == value.toUpper())
                return QStringLiteral("has lower-case letters, and its box takes upper case only");
            return QStringLiteral("its box would change to %1").arg(ShownFilterValue(text));
        }
    }
    return QString();
}

namespace {

void ChooseText(QComboBox* combo, const QString& text) {
    // An empty text chooses no item at all; otherwise only an exact match counts, and no match
    // also gives -1.
    const int i = text.isEmpty() ? -1 : combo->findText(text, Qt::MatchExactly);
    combo->setCurrentIndex(i);
    // An editable combo also gets an empty edit text, so nothing typed stays visible beside an
    // empty choice.
    if (i < 0 && combo->isEditable())
        combo->setEditText(QString());
}

} // namespace

QString TFilterLookupComboLink::Text() const {
    return FCombo ? FCombo->currentText() : QString();
}

void TFilterLookupComboLink::SetText(const QString& text) {
    if (FCombo)
        ChooseText(FCombo, text);
}

QString TFilterLookupComboLink::Value() const {
    if (!FCombo || FCombo->currentIndex() < 0 || !FCombo->model())
        return QString();
    const QAbstractItemModel* m = FCombo->model();
    // The current index counts rows under the root index, so the key is read from that row in
    // FKeyColumn, not from the shown column.
    return m->index(FCombo->currentIndex(), FKeyColumn, FCombo->rootModelIndex()).data().toString();
}

void TFilterLookupComboLink::SetValue(const QString& value) {
    if (!FCombo || !FCombo->model())
        return;
    const QAbstractItemModel* m = FCombo->model();
    int row = -1;
    if (!value.isEmpty()) {
        const QModelIndex root = FCombo->rootModelIndex();
        // Linear search; the first row with a matching key wins, so duplicate keys always choose
        // the earliest row.
        for (int r = 0; r < m->rowCount(root); ++r) {
            if (m->index(r, FKeyColumn, root).data().toString() == value) {
                row = r;
                break;
            }
        }
    }
    FCombo->setCurrentIndex(row);
    if (row < 0 && FCombo->isEditable())
        FCombo->setEditText(QString());
}

void TFilterLookupComboLink::SetControlEnabled(bool enabled) {
    if (FCombo)
        FCombo->setEnabled(enabled);
}

QString TFilterLookupComboLink::CannotHold(const QString& value, bool asValue) const {
    // An empty value always fits, because writing it just empties the combo.
    if (!FCombo || value.isEmpty())
        return QString(); // nothing chosen
    // As text the value must be a shown item; as a value it must be a key in the model's key
    // column.
    if (!asValue)
        return FCombo->findText(value, Qt::MatchExactly) >= 0 ? QString()
                                                              : QStringLiteral("is not in its list");
    const QAbstractItemModel* m = FCombo->model();
    // Without a model no key can match, so any non-empty value is reported.
    if (m) {
        const QModelIndex root = FCombo->rootModelIndex();
        for (int r = 0; r < m->rowCount(root); ++r)
            if (m->index(r, FKeyColumn, root).data().toString() == value)
                return QString();
    }
    return QStringLiteral("is not in its list");
}

QString TFilterMappedComboLink::Text() const {
    return FCombo ? FCombo->currentText() : QString();
}

void TFilterMappedComboLink::SetText(const QString& text) {
    if (FCombo)
        ChooseText(FCombo, text);
}

QString TFilterMappedComboLink::Value() const {
    if (!FCombo || FCombo->currentIndex() < 0)
        return QString();
    return FCombo->itemData(FCombo->currentIndex(), FRole).toString();
}

void TFilterMappedComboLink::SetValue(const QString& value) {
    if (!FCombo)
        return;
    int index = -1;
    if (!value.isEmpty()) {
        for (int i = 0; i < FCombo->count(); ++i) {
            if (FCombo->itemData(i, FRole).toString() == value) {
                index = i;
                break;
            }
        }
    }
    FCombo->setCurrentIndex(index);
    if (index < 0 && FCombo->isEditable())
        FCombo->setEditText(QString());
}

void TFilterMappedComboLink::SetControlEnabled(bool enabled) {
    if (FCombo)
        FCombo->setEnabled(enabled);
}

QString TFilterMappedComboLink::CannotHold(const QString& value, bool asValue) const {
    if (!FCombo || value.isEmpty())
        return QString(); // nothing chosen
    // Compares item data or item text according to asValue; one matching item is enough.
    for (int i = 0; i < FCombo->count(); ++i)
        if ((asValue ? FCombo->itemData(i, FRole).toString() : FCombo->itemText(i)) == value)
            return QString();
    return QStringLiteral("is not in its list");
}

bool TFilterCheckBoxLink::Checked() const {
    return FBox && FBox->isChecked();
}

void TFilterCheckBoxLink::SetChecked(bool checked, bool silent) {
    if (!FBox)
        return;
    // The blocker stops the box's signals only for this scope and restores them when it ends.
    if (silent) {
        const QSignalBlocker blocker(FBox);
        FBox->setChecked(checked);
    } else {
        FBox->setChecked(checked);
    }
}

double TFilterDateEditLink::DateValue() const {
    if (!FEdit || FEdit->IsEmpty())
        return 0;
    // A non-empty edit whose text is not yet a full date throws rather than returning a value that
    // could be mistaken for empty.
    if (!FEdit->hasAcceptableInput())
        throw EConvertError(QStringLiteral("\"%1\" is not a date in the format %2.")
                                .arg(FEdit->text(), FEdit->displayFormat()));
    return DateToFilterValue(FEdit->Date());
}

void TFilterDateEditLink::SetDateValue(double value) {
    if (!FEdit)
        return;
    // Zero and negative values both clear the edit, so they read back as 0.
    if (value <= 0)
        FEdit->Clear();
    else
        FEdit->SetDate(FilterValueToDate(value));
}

QString TFilterDateEditLink::CannotHold(double value) const {
    // 0 is what an empty edit reads as, so it always fits.
    if (!FEdit || value == 0)
        return QString(); // the empty edit
    const QDate date = FilterValueToDate(value);
    // At or before its minimum date the edit is empty; 0 or less empties it.
    if (value < 0 || date <= FEdit->minimumDate() || date > FEdit->maximumDate()) {
        // The lower end shown is the later of the edit's minimum and the date for filter value 1,
        // the smallest value that does not empty the edit.
        const QDate first = std::max(FEdit->minimumDate(), FilterValueToDate(1));
        return QStringLiteral("has a date outside the dates its box takes (%1 to %2)")
            .arg(FormatShortDate(first), FormatShortDate(FEdit->maximumDate()));
    }
    return QString();
}

void TFilterDateEditLink::SetControlEnabled(bool enabled) {
    if (FEdit)
        FEdit->setEnabled(enabled);
}
