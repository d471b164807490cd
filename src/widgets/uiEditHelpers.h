#pragma once
// Small helpers for edit boxes shared by the program's forms.

#include <QValidator>

class QLineEdit;

// Turns everything typed or pasted into an edit into upper case.
class TUpperCaseValidator final : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
};

// The edit converts its input to upper case.
void SetUpperCaseInput(QLineEdit* edit);
// The edit masks every character (no character is shown, not even briefly)
// and asks input methods not to learn or predict what is typed.
void SetPasswordInput(QLineEdit* edit);
// Empties an edit so that its text is gone from its undo history as well.
void WipeEdit(QLineEdit* edit);
