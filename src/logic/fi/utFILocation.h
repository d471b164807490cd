#pragma once
// The location of an FI report as the record window edits it, without
// widgets: the address validation of the entries (Enter in Street) and what
// an accepted validation writes back, and the officer pick lists (the
// window's own view of the employees, what they offer and what a choice
// writes).
//
//   TFILocationEntries entries{...the texts of the location entries...};
//   switch (FIValidateStreet(record, entries)) {
//   case TFIStreetResult::Declined: /* focus Street No. */ break;
//   case TFIStreetResult::Written:  /* focus Apt./Lot */ break;
//   case TFIStreetResult::Refused:  break; // the report is locked: said so
//   }

#include "logic/geo/utGeoValidation.h"

#include <QString>
#include <QVariant>

class QObject;
class TFIRecordEditor;
class TVhCustomDataSet;
class TVhMSQuery;
class TVhSQLDatabase;

// The texts of the location entries as typed (not yet stored).
struct TFILocationEntries {
    QString HouseNumber; // HOUSENU
    QString Direction;   // QUAD
    QString Street;      // STREET
    QString Unit;        // HOUSESU
    QString City;        // CITY
    QString State;       // STATE
    QString Zip;         // ZIP
    QString PrimaryArea; // ZONE
    QString LawSub1;     // DISTGRID
    QString LawSub2;     // GEOSUB2
    QString LawSub3;     // GEOSUB3
};

// The address handed to the validation: each entry padded with spaces to
// its column width (house number right-justified in 8, direction 2, street
// 30, unit 5, city 18, state 2, ZIP 5, the four areas 4), cross streets 30
// spaces, place name 55, the fire and EMS areas 4 spaces each, the five
// directions one space each.
TGeoAddress FIAddressToValidate(const TFILocationEntries& entries);

// An accepted validation written into the report row (being edited):
// HOUSENU (right-justified in 6), QUAD, STREET, HOUSESU (in 5), CITY, STATE,
// ZIP, ZONE, DISTGRID, GEOSUB2 and GEOSUB3 (each in 4).  Trailing blanks go;
// a blank justified value is stored empty.  The cross streets, place name,
// fire and EMS areas and directions are not written.
void FIWriteValidatedAddress(const TGeoAddress& address, TVhCustomDataSet& report);

// What Enter in Street came to.
enum class TFIStreetResult {
    Declined, // the validation declined: nothing written
    Refused,  // accepted, but the report could not be put into edit (said so)
    Written,  // accepted and written into the report
};

// Enter in Street (office mode): validates the entries (GeoValidation) and,
// when accepted, puts the report into edit and writes the address back.
TFIStreetResult FIValidateStreet(TFIRecordEditor& record, const TFILocationEntries& entries);

// --- officers ------------------------------------------------------------------

// The record window's own view of the employees (EMPMAST on `empMast`), so
// that narrowing it leaves the search frame's list alone: read-only, no
// record locks, sorted by call number, with the calculated field
// CALLNOTRIM ("CALL NO", the call number trimmed).
TVhMSQuery* NewFIOfficerQuery(TVhSQLDatabase* empMast, QObject* owner);
// Edit Location (office mode): the view open and narrowed to the employees
// who are not hidden and have a call number.
void FIOpenOfficerPickList(TVhMSQuery& officers);
// The sort orders of the view while the call-number list ("callno") or the
// name list ("LNAME, FNAME, MNAME, TITLE") has the focus.
void FISortOfficers(TVhMSQuery& officers, bool byName);
// An officer chosen from a pick list (the employee whose `keyField` holds
// `key`): OFFNO := CALLNO, OFFNAME := NAME, OFFUNIT := UNIT, OFFPERNO :=
// PERNO of that employee.  Nothing happens while the report is not being
// edited, or when no employee has that key.
void FIChooseOfficer(TVhCustomDataSet& report, TVhCustomDataSet& officers, const QString& keyField,
                     const QVariant& key);
