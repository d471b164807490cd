/*
 * Shows a modal dialog with one line edit per mobile configuration setting and hands back the
 * typed values. The constructor normalises each stored value and builds one edit per field,
 * keeping FFields and FEdits in the same order so that index i pairs a field with its edit.
 * Values() and Modified() rely on that pairing. reject() asks for confirmation only when Values()
 * differs from the values the dialog opened with, and ShowMobileConfigForm copies the values back
 * only after OK.
 */
#include "app/fmMobileConfig.h"

#include "widgets/uiEditHelpers.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QString TfrmMobileConfig::CancelChangesText() {
    return QStringLiteral("Cancel the changes to the mobile configuration?");
}

TfrmMobileConfig::TfrmMobileConfig(const QList<TMobileConfigField>& fields, QWidget* parent)
    : TKorThemeForm(parent), FFields(fields) {
    setObjectName(QStringLiteral("rvdConfig"));
    setWindowTitle(QStringLiteral("Mobile FI Configuration"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    for (TMobileConfigField& f : FFields) {
        // The stored value is normalised like Values() so that an untouched edit compares equal in
        // Modified(); for example, " ab " is stored and shown as "AB".
        f.Value = f.Value.trimmed().toUpper();
        auto* edit = new QLineEdit(this);
        edit->setObjectName(f.Column);
        edit->setMaxLength(f.Size);
        SetUpperCaseInput(edit);
        edit->setText(f.Value);
        // Room for the setting's length, capped at 40, plus two characters: a Size of 10 gives 12
        // average character widths, and a Size of 80 gives 42.
        edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * (qMin(f.Size, 40) + 2));
        form->addRow(f.Label, edit);
        FEdits.append(edit);
    }
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("Buttons"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // This goes to the override rather than QDialog::reject, so Cancel also passes through the
    // confirmation.
    connect(buttons, &QDialogButtonBox::rejected, this, &TfrmMobileConfig::reject);
    layout->addWidget(buttons);
}

QList<TMobileConfigField> TfrmMobileConfig::Values() const {
    QList<TMobileConfigField> values = FFields;
    for (int i = 0; i < values.size(); ++i)
        values[i].Value = FEdits[i]->text().trimmed().toUpper();
    return values;
}

bool TfrmMobileConfig::Modified() const {
    const QList<TMobileConfigField> values = Values();
    for (int i = 0; i < values.size(); ++i)
        if (values[i].Value != FFields[i].Value)
            return true;
    return false;
}

void TfrmMobileConfig::reject() {
    if (Modified() &&
        UserPrompts().MessageDlg(CancelChangesText(), TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
        return;
    TKorThemeForm::reject();
}

bool ShowMobileConfigForm(QList<TMobileConfigField>& fields) {
    TfrmMobileConfig dialog(fields, KorMainWindow());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The fields change only on OK; a cancelled dialog leaves the caller's list as it was.
    fields = dialog.Values();
    return true;
}
