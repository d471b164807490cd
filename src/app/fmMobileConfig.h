#pragma once
// The mobile configuration dialog: the unit's settings of a mobile
// workstation (the CFGMobile record), shown from the main window's
// "&User Settings".
//
// A modal dialog "Mobile FI Configuration" with one upper-case edit per
// setting, in this order (column, characters, label):
//   AGENCYNAME 40 "AGENCY NAME", AGENCYABBREV 4 "AGENCY ABBREVIATION",
//   AREA 10 "GEO AREA", SUB1 10 "GEO SUB1", SUB2 10 "GEO SUB2",
//   SUB3 10 "GEO SUB3", CALLNO 5 "CALL NUM", USERNAME 10 "USERNAME".
// OK keeps the values; Cancel, Esc or the close box with changed values asks
// "Cancel the changes to the mobile configuration?" (confirmation, Yes/No)
// first, and No keeps the dialog open.
//
// It is the named dialog "MobileConfiguration" of the prompt interface:
//   in:  the eight column names with their current values (absent or null: empty)
//   out: the same names with the values typed (upper case, blanks trimmed)
//   result: mrOk from OK, mrCancel otherwise

#include "app/utThemeSupport.h"

#include <QList>
#include <QVariantMap>

class QDialogButtonBox;
class QLineEdit;

class TfrmMobileConfig : public TKorThemeForm {
    Q_OBJECT

public:
    struct TField {
        const char* Column;
        int Size;
        const char* Label;
    };
    static const QList<TField>& Fields();
    static QString DialogName() { return QStringLiteral("MobileConfiguration"); }
    static QString CancelChangesText();

    explicit TfrmMobileConfig(QWidget* parent = nullptr);

    void SetValues(const QVariantMap& values);
    QVariantMap Values() const;
    bool Modified() const;

    QLineEdit* Edit(const QString& column) const;
    QList<QLineEdit*> Edits;
    QDialogButtonBox* Buttons = nullptr;

    void reject() override;

    // Registers the dialog with the Qt prompt interface (safe to repeat).
    static void Register();

private:
    QVariantMap FOriginal;
};
