/*
 * Pure helpers over FI rows and values: the report type from its three flags and the texts of its
 * list, space padding, three tests for a no-link MNI number of differing strictness, and the field
 * copies between an MNI record, an FI person row and the MNI library's general record. Field names
 * differ between the sides (B_City becomes BIRTHPLACE). Blank integers that pass through
 * IntegerOrZero become 0.
 */
#include "logic/fi/utFIRecord.h"

#include "db/VhDataSet.h"
#include "logic/mni/utMNITypes.h"

namespace {

QString Text(const TVhCustomDataSet& ds, const char* field) {
    return ds.FieldByName(QLatin1String(field)).AsString();
}

// An integer field's value; empty (null or blank) gives 0.
int IntegerOrZero(const TVhField& f) {
    // Blank text counts as empty, so AsInteger is never asked to convert "" or spaces: "  " gives
    // 0.
    if (f.IsNull() || f.AsString().trimmed().isEmpty())
        return 0;
    return f.AsInteger();
}

} // namespace

// The first true flag wins: inter and intel both true give FieldInterview; all false give None.
TFIReportType FIReportTypeOf(bool inter, bool intel, bool swarrant) {
    if (inter)
        return TFIReportType::FieldInterview;
    if (intel)
        return TFIReportType::Intelligence;
    if (swarrant)
        return TFIReportType::SearchWarrant;
    return TFIReportType::None;
}

const QStringList& FIReportTypeTexts() {
    static const QStringList texts = {QStringLiteral("Field Interview Report"),
                                      QStringLiteral("Intelligence Report"),
                                      QStringLiteral("Search Warrant Report")};
    return texts;
}

// The texts come from the same list as the items, so item i and its text agree; None gives "Report
// Type Error".
QString FIReportTypeText(TFIReportType type) {
    switch (type) {
    case TFIReportType::FieldInterview:
        return FIReportTypeTexts().at(0);
    case TFIReportType::Intelligence:
        return FIReportTypeTexts().at(1);
    case TFIReportType::SearchWarrant:
        return FIReportTypeTexts().at(2);
    case TFIReportType::None:
        break;
    }
    return QStringLiteral("Report Type Error");
}

// The inverse of FIReportTypeText over that list; -1 or 3 gives None.
TFIReportType FIReportTypeOfItem(int index) {
    switch (index) {
    case 0:
        return TFIReportType::FieldInterview;
    case 1:
        return TFIReportType::Intelligence;
    case 2:
        return TFIReportType::SearchWarrant;
    default:
        return TFIReportType::None;
    }
}

QString FIPadRight(const QString& value, int width) {
    // leftJustified does not truncate by default: "AB" in 4 gives "AB  ", while "ABCDEF" in 4
    // stays "ABCDEF".
    return value.leftJustified(width, QLatin1Char(' '));
}

bool FIPersonNotLinked(const QString& keldid) {
    // A case-sensitive prefix test: "NOLINK7" is true, while "nolink7" and "XNOLINK" are false.
    return keldid.left(6) == QLatin1String("NOLINK");
}

bool FIPersonViewNotLinked(const QString& keldid) {
    // A case-insensitive test anywhere in the number: "nolink7" and "XNOLINK" are both true.
    return keldid.toUpper().contains(QLatin1String("NOLINK"));
}

bool FIPersonWindowNotLinked(const QString& keldid) {
    // A case-sensitive test anywhere in the number: "XNOLINK" is true, "nolink7" false.
    return keldid.contains(QLatin1String("NOLINK"), Qt::CaseSensitive);
}

bool FILinkToMNIEnabled(bool mobile, bool addPersonEnabled, bool hasPerson, const QString& keldid) {
    // Linking is offered only in office mode, while Add Person is enabled, for a person whose
    // number starts with exactly "NOLINK".
    return !mobile && addPersonEnabled && hasPerson && FIPersonNotLinked(keldid);
}

void CopyMNIPersonToFIPerson(const TVhCustomDataSet& mni, TVhCustomDataSet& person) {
    auto copy = [&](const char* to, const char* from) {
        // The value is copied as it stands, nulls included.
        person.FieldByName(QLatin1String(to)).SetValue(mni.FieldByName(QLatin1String(from)).Value());
    };
    copy("KELDID", "KELDID");
    copy("LNAME", "LNAME");
    copy("FNAME", "FNAME");
    copy("MNAME", "MNAME");
    copy("TITLE", "TITLE");
    copy("DOB", "DOB");
    copy("APPROX_AGE", "Approx_Age");
    copy("RACE", "RACE");
    copy("SEX", "SEX");
    // Ethnicity goes through IntegerOrZero, so a null or blank MNI value is stored as 0, not null.
    person.FieldByName(QStringLiteral("Ethnicity"))
        .SetAsInteger(IntegerOrZero(mni.FieldByName(QStringLiteral("Ethnicity"))));
    copy("HEIGHT", "Height");
    copy("WEIGHT", "Weight");
    copy("HAIR", "Hair");
    copy("EYES", "Eyes");
    copy("SSN", "SSN");
    copy("IDNO", "IDNo");
    copy("IDSTATE", "IDState");
    copy("IDTYPE", "IDType");
    copy("BIRTHPLACE", "B_City");
    copy("NATION", "B_Nation");
}

void FillMNIGeneralFromFIPerson(const TVhCustomDataSet& person, TVhMNI_General& general) {
    // Cleared first so nothing from an earlier fill survives; a null DOB keeps the value left by
    // the clear.
    general.Clear();
    general.KELDID = Text(person, "KELDID");
    general.FName = Text(person, "FNAME");
    general.MName = Text(person, "MNAME");
    general.LName = Text(person, "LNAME");
    general.Title = Text(person, "TITLE");
    general.Height = Text(person, "HEIGHT");
    // Weight is an integer in the general record, with blank becoming 0, while Height stays text.
    general.Weight = IntegerOrZero(person.FieldByName(QStringLiteral("WEIGHT")));
    general.Eyes = Text(person, "EYES");
    general.Hair = Text(person, "HAIR");
    general.Race = Text(person, "RACE");
    general.Sex = Text(person, "SEX");
    general.SSN = Text(person, "SSN");
    const TVhField& dob = person.FieldByName(QStringLiteral("DOB"));
    if (!dob.IsNull())
        general.DOB = dob.AsDateTime();
    general.BirthCity = Text(person, "BIRTHPLACE");
    general.BirthNation = Text(person, "NATION");
    general.IdNo = Text(person, "IDNO");
    general.IdType = Text(person, "IDTYPE");
    general.IdState = Text(person, "IDSTATE");
    general.Hispanic = Text(person, "HISPANIC");
    general.Ethnicity = IntegerOrZero(person.FieldByName(QStringLiteral("Ethnicity")));
}
