#pragma once
// The mobile configuration dialog: the unit's settings of a mobile
// workstation (the CFGMobile record), shown from the main window's
// "&User Settings".
//
// A modal dialog "Mobile FI Configuration" with one upper-case edit per
// setting, named by its column, as long as the setting.
// OK keeps the values; Cancel, Esc or the close box with changed values asks
// "Cancel the changes to the mobile configuration?" (confirmation, Yes/No)
// first, and No keeps the dialog open.
//
// The settings and their order come from the logic (MobileConfigFields in
// logic/fi/utMobileConfig.h); the program's prompt implementation shows the
// dialog for IUserPrompts::ShowMobileConfigDialog (ShowMobileConfigForm).

#include "core/utUserPrompts.h"
#include "widgets/uiThemeSupport.h"

#include <QList>

class QLineEdit;

class TfrmMobileConfig : public TKorThemeForm {
    Q_OBJECT

public:
    static QString CancelChangesText();

    explicit TfrmMobileConfig(const QList<TMobileConfigField>& fields, QWidget* parent = nullptr);

    // The settings with the values typed (upper case, blanks trimmed).
    QList<TMobileConfigField> Values() const;
    bool Modified() const;

    void reject() override;

private:
    QList<TMobileConfigField> FFields;
    QList<QLineEdit*> FEdits;
};

// Shows the dialog for `fields` over the main window; on OK the fields get
// the typed values.  Returns whether the user chose OK.
bool ShowMobileConfigForm(QList<TMobileConfigField>& fields);
