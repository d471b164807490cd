/*
 * Turns the record window's location entries into a fixed-width geo address for validation and
 * writes the validated address back into the current report row. It also builds the employee query
 * that reporting officers are picked from, and copies the chosen officer into the report.
 * FIValidateStreet validates before it starts an edit, so a declined address leaves the report
 * untouched.
 */
#include "logic/fi/utFILocation.h"

#include "core/utTextRoutines.h"
#include "db/VhDataSet.h"
#include "db/VhMSAccess.h"
#include "db/utDataSetRoutines.h"
#include "logic/fi/dmFI.h"
#include "logic/fi/utFIRecord.h"
#include "logic/fi/utFIRecordEdit.h"

namespace {

// Employees offered as reporting officers: not hidden, with a call number.
const QString kOfficerFilter = QStringLiteral("HIDE <> 1 AND CALLNO IS NOT NULL AND TRIM(CALLNO) <> ''");

// A returned value without its trailing blanks.
QString Plain(const QString& v) {
    QString s = v;
    // Only trailing spaces are removed and leading blanks stay, so "  MAIN  " returns "  MAIN".
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

// A returned value right-justified in `width`; blank stays empty.
QString Justified(const QString& v, int width) {
    // A value of only blanks becomes empty instead of a padded run of spaces.
    return v.trimmed().isEmpty() ? QString() : PadLeft(v, width);
}

} // namespace

TGeoAddress FIAddressToValidate(const TFILocationEntries& e) {
    TGeoAddress a;
    // The house number is right-justified to 8 while the other entries are right-padded to their
    // widths. Cross streets, place name and the fire and EMS subdivisions have no entry, so they
    // are filled with spaces, and each direction gets one space.
    a.HouseNumber = PadLeft(e.HouseNumber, 8);
    a.Direction = FIPadRight(e.Direction, 2);
    a.Street = FIPadRight(e.Street, 30);
    a.CrossStreets = Spaces(30);
    a.Unit = FIPadRight(e.Unit, 5);
    a.City = FIPadRight(e.City, 18);
    a.State = FIPadRight(e.State, 2);
    a.Zip = FIPadRight(e.Zip, 5);
    a.PlaceName = Spaces(55);
    a.PrimaryArea = FIPadRight(e.PrimaryArea, 4);
    a.LawSub1 = FIPadRight(e.LawSub1, 4);
    a.LawSub2 = FIPadRight(e.LawSub2, 4);
    a.LawSub3 = FIPadRight(e.LawSub3, 4);
    for (QString* s : {&a.FireSub1, &a.FireSub2, &a.FireSub3, &a.EmsSub1, &a.EmsSub2, &a.EmsSub3})
        *s = Spaces(4);
    for (QString& d : a.Directions)
        d = QStringLiteral(" ");
    return a;
}

// The house number, unit, zone and law subdivisions are right-justified again to their report
// column widths, while the text fields only lose trailing blanks.
void FIWriteValidatedAddress(const TGeoAddress& a, TVhCustomDataSet& ds) {
    auto set = [&ds](const char* field, const QString& value) {
        ds.FieldByName(QLatin1String(field)).SetAsString(value);
    };
    set("HOUSENU", Justified(a.HouseNumber, 6));
    set("QUAD", Plain(a.Direction));
    set("STREET", Plain(a.Street));
    set("HOUSESU", Justified(a.Unit, 5));
    set("CITY", Plain(a.City));
    set("STATE", Plain(a.State));
    set("ZIP", Plain(a.Zip));
    set("ZONE", Justified(a.PrimaryArea, 4));
    set("DISTGRID", Justified(a.LawSub1, 4));
    set("GEOSUB2", Justified(a.LawSub2, 4));
    set("GEOSUB3", Justified(a.LawSub3, 4));
}

TFIStreetResult FIValidateStreet(TFIRecordEditor& record, const TFILocationEntries& entries) {
    TGeoAddress address = FIAddressToValidate(entries);
    // A declined address returns before any edit is started, while Refused means the address was
    // accepted but the report could not be put into editing.
    if (!GeoValidation().ValidateAddress(address))
        return TFIStreetResult::Declined;
    TVhCustomDataSet& report = *record.FI().tblFI;
    if (!record.EnsureEditing(report))
        return TFIStreetResult::Refused;
    // The report receives `address` as it stands after ValidateAddress.
    FIWriteValidatedAddress(address, report);
    return TFIStreetResult::Written;
}

// ---------------------------------------------------------------------------
// Officers

TVhMSQuery* NewFIOfficerQuery(TVhSQLDatabase* empMast, QObject* owner) {
    auto* q = new TVhMSQuery(owner);
    q->setObjectName(QStringLiteral("qryOfficers"));
    q->SetConnection(empMast);
    q->SetSQL({QStringLiteral("SELECT UNIQUEKEY, NAME, CALLNO, UNIT, PERNO, HIDE, RANK, LNAME, FNAME, "
                              "MNAME, TITLE"),
               QStringLiteral("FROM EMPMAST")});
    q->Loaded();
    q->SetReadOnly(true);
    q->SetRecordLocksMake(false);
    // CALLNOTRIM holds the call number without surrounding blanks for display, and is filled for
    // each row by OnCalcFields below.
    q->AddCalculatedField(QStringLiteral("CALLNOTRIM"), TVhFieldType::String, 5)
        .SetDisplayLabel(QStringLiteral("CALL NO"));
    q->OnCalcFields = [](TVhCustomDataSet& ds) {
        ds.FieldByName(QStringLiteral("CALLNOTRIM"))
            .SetAsString(ds.FieldByName(QStringLiteral("CALLNO")).AsString().trimmed());
    };
    // The list starts in call-number order, and FISortOfficers switches between that and name
    // order.
    SetQueryOrderBy(*q, QStringLiteral("CALLNO"));
    return q;
}

void FIOpenOfficerPickList(TVhMSQuery& officers) {
    // The query is opened only while closed, so an open list keeps its rows. The filter then hides
    // hidden employees and those whose call number is null or blank.
    if (!officers.Active())
        officers.Open();
    officers.SetFilter(kOfficerFilter);
    officers.SetFiltered(true);
}

void FISortOfficers(TVhMSQuery& officers, bool byName) {
    SetQueryOrderBy(officers,
                    byName ? QStringLiteral("LNAME, FNAME, MNAME, TITLE") : QStringLiteral("callno"));
}

void FIChooseOfficer(TVhCustomDataSet& report, TVhCustomDataSet& officers, const QString& keyField,
                     const QVariant& key) {
    if (!TFIRecordEditor::Editing(report))
        return; // the edit could not be started (and the binder said why)
    // An invalid key, or one with no matching officer, leaves the report unchanged. Locate makes
    // the match the current officer row, which the copies below read.
    if (!key.isValid() || !officers.Locate(keyField, key))
        return;
    auto officer = [&officers](const char* field) {
        return officers.FieldByName(QLatin1String(field)).AsString();
    };
    // OFFNO gets the stored CALLNO, not the trimmed CALLNOTRIM.
    report.FieldByName(QStringLiteral("OFFNO")).SetAsString(officer("CALLNO"));
    report.FieldByName(QStringLiteral("OFFNAME")).SetAsString(officer("NAME"));
    report.FieldByName(QStringLiteral("OFFUNIT")).SetAsString(officer("UNIT"));
    report.FieldByName(QStringLiteral("OFFPERNO")).SetAsString(officer("PERNO"));
}
