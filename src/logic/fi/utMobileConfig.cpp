/*
 * Holds the fixed list of mobile-unit settings and moves their values in and out of the first
 * CFGMobile record. ReadMobileConfig copies the list and fills it, trimmed and upper-cased.
 * WriteMobileConfig stores the values back in a single post. EditMobileConfig chains read, dialog
 * and write.
 */
#include "logic/fi/utMobileConfig.h"

#include "db/VhMSAccess.h"

const QList<TMobileConfigField>& MobileConfigFields() {
    // Built once on first call. ReadMobileConfig takes a copy, so the values it fills never reach
    // this shared list.
    static const QList<TMobileConfigField> fields = {
        {QStringLiteral("AGENCYNAME"), 40, QStringLiteral("AGENCY NAME"), QString()},
        {QStringLiteral("AGENCYABBREV"), 4, QStringLiteral("AGENCY ABBREVIATION"), QString()},
        {QStringLiteral("AREA"), 10, QStringLiteral("GEO AREA"), QString()},
        {QStringLiteral("SUB1"), 10, QStringLiteral("GEO SUB1"), QString()},
        {QStringLiteral("SUB2"), 10, QStringLiteral("GEO SUB2"), QString()},
        {QStringLiteral("SUB3"), 10, QStringLiteral("GEO SUB3"), QString()},
        {QStringLiteral("CALLNO"), 5, QStringLiteral("CALL NUM"), QString()},
        {QStringLiteral("USERNAME"), 10, QStringLiteral("USERNAME"), QString()},
    };
    return fields;
}

QList<TMobileConfigField> ReadMobileConfig(TVhMSTable& cfg) {
    if (!cfg.Active())
        cfg.Open();
    cfg.First();
    QList<TMobileConfigField> fields = MobileConfigFields();
    // With no record, every value stays empty, as in the shared list.
    if (!cfg.IsEmpty())
        for (TMobileConfigField& f : fields)
            f.Value = cfg.FieldByName(f.Column).AsString().trimmed().toUpper();
    return fields;
}

void WriteMobileConfig(TVhMSTable& cfg, const QList<TMobileConfigField>& fields) {
    if (!cfg.Active())
        cfg.Open();
    cfg.First();
    // The first save appends the record, so later saves edit that same single record.
    if (cfg.IsEmpty())
        cfg.Append();
    else
        cfg.Edit();
    try {
        for (const TMobileConfigField& f : fields) {
            TVhField& field = cfg.FieldByName(f.Column);
            const QString value = f.Value.trimmed().toUpper();
            // A value that trims to nothing is stored as NULL, which MobileSetup treats as a
            // missing item.
            if (value.isEmpty())
                field.Clear();
            else
                field.SetAsString(value);
        }
        cfg.Post();
    } catch (...) {
        cfg.Cancel();
        throw;
    }
}

bool EditMobileConfig(TVhMSTable& cfg) {
    QList<TMobileConfigField> fields = ReadMobileConfig(cfg);
    // When the dialog is cancelled, nothing is written and the table is left as it was.
    if (!UserPrompts().ShowMobileConfigDialog(fields))
        return false;
    WriteMobileConfig(cfg, fields);
    return true;
}
