#pragma once
// The mobile user check: the small "Login" dialog that asks a mobile unit's
// user for a user name when the launching program passed the placeholder
// personnel number (see VerifyModuleUser in logic/access/utReadUtcIni.h,
// which decides what the name means).
//
// A label "Username:", an upper-case edit (edtUsername) and the default
// button "&OK" (btnOK); a dialog border, centred on the screen.  OK closes the
// dialog as accepted when a user name was typed and as cancelled otherwise;
// Esc and the close box cancel.

#include "widgets/uiThemeSupport.h"

class QLineEdit;

class TfrmReadUtcIni final : public TKorThemeForm {
    Q_OBJECT
public:
    explicit TfrmReadUtcIni(QWidget* parent = nullptr);

    // The typed user name (upper case, as the edit shows it).
    QString UserName() const;

private:
    void btnOKClick();

    QLineEdit* edtUsername = nullptr;
};

// Shows the dialog modally; true with the typed user name when it closed with
// OK and a name.
bool ShowReadUtcIniForm(QString& userName);
