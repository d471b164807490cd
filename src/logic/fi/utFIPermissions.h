#pragma once
// Who may do what with FI reports.
//
// The signed-in user's FI level decides: "FA" (full access) may add, edit and
// delete reports and run Update Flags; any other level ("LA" view only, "XX")
// only views.  A mobile report that has been transmitted is read-only for
// everybody.

#include <QString>

// The user a window acts for: name and key for the transaction log, and the
// FI access level.
struct TFIViewUser {
    QString UserName;
    QString UserKey;
    QString Access; // "FA" full access; anything else views only
};

// The level may add, edit and delete reports and run Update Flags.
bool MayChangeFIReports(const QString& access);

// The user may edit this report: full access, and not a transmitted report of
// a mobile unit.
bool MayEditFIReport(const QString& access, bool mobile, bool transmitted);
