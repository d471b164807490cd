#pragma once
// The settings of a mobile unit: the one CFGMobile record of a mobile
// workstation, which the user edits under the main window's "&User Settings".
//
// The settings, in the order the dialog shows them (column, characters, label):
//   AGENCYNAME 40 "AGENCY NAME", AGENCYABBREV 4 "AGENCY ABBREVIATION",
//   AREA 10 "GEO AREA", SUB1 10 "GEO SUB1", SUB2 10 "GEO SUB2",
//   SUB3 10 "GEO SUB3", CALLNO 5 "CALL NUM", USERNAME 10 "USERNAME".
// Values are kept in upper case without surrounding blanks; an empty value is
// stored as NULL.

#include "core/utUserPrompts.h"

#include <QList>

class TVhMSTable;

// The settings with empty values.
const QList<TMobileConfigField>& MobileConfigFields();

// The settings with the values of the table's first record (empty when it has
// none).  Opens the table when it is closed.
QList<TMobileConfigField> ReadMobileConfig(TVhMSTable& cfg);

// Stores the values into the table's first record (appended when there is
// none), in one post; on an error the record is left unchanged.
void WriteMobileConfig(TVhMSTable& cfg, const QList<TMobileConfigField>& fields);

// Shows the stored settings in the mobile configuration dialog and stores
// them when the user chose OK.  Returns whether the user chose OK.
bool EditMobileConfig(TVhMSTable& cfg);
