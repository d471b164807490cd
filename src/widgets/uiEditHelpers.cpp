/*
 * Line-edit helpers: a validator that turns the text into upper case in place and always reports
 * it as acceptable, plus functions that set an edit up for upper-case input, for password input,
 * or empty it for good.
 */
#include "widgets/uiEditHelpers.h"

#include <QLineEdit>

QValidator::State TUpperCaseValidator::validate(QString& input, int& pos) const {
    const QString upper = input.toUpper();
    if (upper.size() != input.size()) // e.g. a sharp s becomes SS
        pos += int(upper.size() - input.size());
    input = upper;
    // Clamping keeps the cursor inside the rewritten text whatever the size change did to it.
    pos = qBound(0, pos, int(input.size()));
    return Acceptable;
}

void TUpperCaseValidator::fixup(QString& input) const {
    input = input.toUpper();
}

void SetUpperCaseInput(QLineEdit* edit) {
    edit->setValidator(new TUpperCaseValidator(edit));
}

void SetPasswordInput(QLineEdit* edit) {
    edit->setEchoMode(QLineEdit::Password);
    edit->setInputMethodHints(edit->inputMethodHints() | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                              Qt::ImhNoAutoUppercase | Qt::ImhHiddenText);
    edit->setContextMenuPolicy(Qt::NoContextMenu);
}

void WipeEdit(QLineEdit* edit) {
    // setText (unlike clear) also forgets the undo history.
    edit->setText(QString());
}
