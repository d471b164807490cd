#include "app/fmMobileConfig.h"

#include "app/uiUserPrompts.h"
#include "core/utUserPrompts.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

const QList<TfrmMobileConfig::TField>& TfrmMobileConfig::Fields() {
    static const QList<TField> fields = {
        {"AGENCYNAME", 40, "AGENCY NAME"}, {"AGENCYABBREV", 4, "AGENCY ABBREVIATION"},
        {"AREA", 10, "GEO AREA"},          {"SUB1", 10, "GEO SUB1"},
        {"SUB2", 10, "GEO SUB2"},          {"SUB3", 10, "GEO SUB3"},
        {"CALLNO", 5, "CALL NUM"},         {"USERNAME", 10, "USERNAME"},
    };
    return fields;
}

QString TfrmMobileConfig::CancelChangesText() {
    return QStringLiteral("Cancel the changes to the mobile configuration?");
}

TfrmMobileConfig::TfrmMobileConfig(QWidget* parent) : TKorThemeForm(parent) {
    setObjectName(QStringLiteral("rvdConfig"));
    setWindowTitle(QStringLiteral("Mobile FI Configuration"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    for (const TField& f : Fields()) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(f.Column));
        edit->setMaxLength(f.Size);
        // Forced to upper case as typed, keeping the cursor where it was.
        connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
            const QString upper = text.toUpper();
            if (upper != text) {
                const int pos = edit->cursorPosition();
                edit->setText(upper);
                edit->setCursorPosition(pos);
            }
        });
        edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * (qMin(f.Size, 40) + 2));
        form->addRow(QLatin1String(f.Label), edit);
        Edits.append(edit);
    }
    layout->addLayout(form);
    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &TfrmMobileConfig::reject);
    layout->addWidget(Buttons);
}

QLineEdit* TfrmMobileConfig::Edit(const QString& column) const {
    for (QLineEdit* e : Edits)
        if (e->objectName().compare(column, Qt::CaseInsensitive) == 0)
            return e;
    return nullptr;
}

void TfrmMobileConfig::SetValues(const QVariantMap& values) {
    for (QLineEdit* e : Edits)
        e->setText(values.value(e->objectName()).toString().trimmed().toUpper());
    FOriginal = Values();
}

QVariantMap TfrmMobileConfig::Values() const {
    QVariantMap values;
    for (QLineEdit* e : Edits)
        values.insert(e->objectName(), e->text().trimmed().toUpper());
    return values;
}

bool TfrmMobileConfig::Modified() const {
    return Values() != FOriginal;
}

void TfrmMobileConfig::reject() {
    if (Modified() &&
        UserPrompts().MessageDlg(CancelChangesText(), TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
        return;
    TKorThemeForm::reject();
}

void TfrmMobileConfig::Register() {
    TQtUserPrompts::RegisterDialog(DialogName(), [](QVariantMap& values) {
        TfrmMobileConfig dialog(KorMainWindow());
        dialog.SetValues(values);
        if (dialog.exec() != QDialog::Accepted)
            return mrCancel;
        values = dialog.Values();
        return mrOk;
    });
}
