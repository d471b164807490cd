#pragma once
// Rules of the FI record window that need no widget: the report types and
// their banner texts, the fixed-width location values, and what a person row
// takes from the master name index and gives to it.

#include <QString>
#include <QStringList>

class TVhCustomDataSet;
class TVhMNI_General;

// The report type of an FI report (flags INTER, INTEL, SWARRANT).
enum class TFIReportType { None, FieldInterview, Intelligence, SearchWarrant };

// The type the flags stand for, in the order INTER, INTEL, SWARRANT; None
// when no flag is set.
TFIReportType FIReportTypeOf(bool inter, bool intel, bool swarrant);
// The items of the type drop-down, in order: "Field Interview Report",
// "Intelligence Report", "Search Warrant Report".
const QStringList& FIReportTypeTexts();
// The banner text of a type ("Report Type Error" for None).
QString FIReportTypeText(TFIReportType type);
// The type of a drop-down item (0, 1, 2); None for any other index.
TFIReportType FIReportTypeOfItem(int index);

// A value padded with spaces on the right to `width` (not cut).
QString FIPadRight(const QString& value, int width);

// The no-link tests of the MNI number (KELDID).  Each window keeps its own
// rule; they differ on purpose.
//
// The person is not linked to the master name index: KELDID begins with
// NOLINK (in that letter case).  The data module's MNINOLINK flag and "Link
// to MNI" use this one.
bool FIPersonNotLinked(const QString& keldid);
// View Person (the record window) finds no MNI record to show: KELDID, in
// upper case, contains NOLINK anywhere ("nolink1" and "A NOLINK" too).
bool FIPersonViewNotLinked(const QString& keldid);
// The person window offers no MNI record ("Edit/View MNI" disabled): KELDID
// contains NOLINK anywhere, in that letter case ("nolink1" is offered).
bool FIPersonWindowNotLinked(const QString& keldid);

// "Link to MNI" of the record window is enabled: office mode, Add Person
// enabled, and a current person who is not linked (FIPersonNotLinked).
bool FILinkToMNIEnabled(bool mobile, bool addPersonEnabled, bool hasPerson, const QString& keldid);

// Copies one MNI person (the current row of `mni`, the MNI table's columns)
// into the person row being inserted (`person`, FI_PER's columns), in the
// order KELDID, LNAME, FNAME, MNAME, TITLE, DOB, APPROX_AGE, RACE, SEX,
// Ethnicity (empty becomes 0), HEIGHT, WEIGHT, HAIR, EYES, SSN, IDNO,
// IDSTATE, IDTYPE, BIRTHPLACE (from B_CITY) and NATION (from B_NATION).
void CopyMNIPersonToFIPerson(const TVhCustomDataSet& mni, TVhCustomDataSet& person);

// Fills an MNI person record (cleared first) from the current person row:
// KELDID, names, title, height, weight (empty becomes 0), eyes, hair, race,
// sex, SSN, DOB, BirthCity := BIRTHPLACE, BirthNation := NATION, ID number,
// type and state, Hispanic as text and Ethnicity (empty becomes 0).
void FillMNIGeneralFromFIPerson(const TVhCustomDataSet& person, TVhMNI_General& general);
