// The server functions that the program's statements call, for PostgreSQL.
// They live in schema public (every connection's search path ends with it),
// so "CFG.dbo.fnvh_IsJuvenile2(...)" and "vhadmin.dbo.fnvh_GetUniqueID(NEWID())"
// find them from any suite database.  They come with the CFG database, whose
// SHAREDINI table fnvh_IsJuvenile2 reads.  Each gives what the C++ versions
// of the other back ends give (utUniqueKey.h, VhLocalRoutines.h):
//
//   fnvh_getuniqueid(text | uuid)   the 22-character key of a GUID
//   fnvh_juvenileage(age group)     the JuvenileAges value of the group, else
//                                   of "General", else 18
//   fnvh_isjuvenile2(date of birth, reference date, current date, age group)
//                                   1 when younger than that age in whole
//                                   years on the reference date (the current
//                                   date when null), else 0

#include "db/VhDialectBackends.h"

QStringList VhPostgresRoutineStatements(const QString& database) {
    if (database.trimmed().toUpper() != QLatin1String("CFG"))
        return {};
    const QString sharedIni =
        VhPostgresDialect().QualifiedTableName(QStringLiteral("CFG"), QStringLiteral("SHAREDINI"));
    QStringList out;
    out << QStringLiteral(
        R"sql(CREATE OR REPLACE FUNCTION public.fnvh_getuniqueid(guid text) RETURNS varchar(22)
LANGUAGE plpgsql IMMUTABLE STRICT AS $fn$
DECLARE
    digits text := regexp_replace(guid, '[^0-9A-Fa-f]', '', 'g');
    alphabet constant text := '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz{|';
    result_key text;
    v integer;
    i integer := 3;
BEGIN
    IF length(digits) <> 32 THEN
        RAISE EXCEPTION '''%'' is not a valid GUID', guid;
    END IF;
    v := ('x' || substr(digits, 1, 2))::bit(8)::integer;
    result_key := substr(alphabet, v / 64 + 1, 1) || substr(alphabet, v % 64 + 1, 1);
    WHILE i <= 32 LOOP
        v := ('x' || substr(digits, i, 3))::bit(12)::integer;
        result_key := result_key || substr(alphabet, v / 64 + 1, 1) || substr(alphabet, v % 64 + 1, 1);
        i := i + 3;
    END LOOP;
    RETURN result_key;
END
$fn$)sql");
    out << QStringLiteral(
        R"sql(CREATE OR REPLACE FUNCTION public.fnvh_getuniqueid(guid uuid) RETURNS varchar(22)
LANGUAGE sql IMMUTABLE STRICT AS $fn$ SELECT public.fnvh_getuniqueid(guid::text) $fn$)sql");
    out << QStringLiteral(
               R"sql(CREATE OR REPLACE FUNCTION public.fnvh_juvenileage(agegroup text) RETURNS integer
LANGUAGE plpgsql STABLE AS $fn$
DECLARE
    group_id text := btrim(coalesce(agegroup, ''));
    setting text;
BEGIN
    IF group_id <> '' THEN
        SELECT VariableValue INTO setting FROM %1
         WHERE upper(VariableGroup) = 'JUVENILEAGES' AND upper(VariableId) = upper(group_id);
        IF setting ~ '^[[:space:]]*[+-]?[0-9]{1,9}[[:space:]]*$' THEN
            RETURN setting::integer;
        END IF;
    END IF;
    SELECT VariableValue INTO setting FROM %1
     WHERE upper(VariableGroup) = 'JUVENILEAGES' AND upper(VariableId) = 'GENERAL';
    IF setting ~ '^[[:space:]]*[+-]?[0-9]{1,9}[[:space:]]*$' THEN
        RETURN setting::integer;
    END IF;
    RETURN 18;
END
$fn$)sql")
               .arg(sharedIni);
    out << QStringLiteral(
        R"sql(CREATE OR REPLACE FUNCTION public.fnvh_isjuvenile2(dob timestamp, refdate timestamp, curdate timestamp, agegroup text)
RETURNS integer LANGUAGE plpgsql STABLE AS $fn$
DECLARE
    ondate timestamp := date_trunc('day', coalesce(refdate, curdate));
BEGIN
    IF dob IS NULL OR ondate IS NULL THEN
        RETURN 0;
    END IF;
    IF extract(year FROM age(ondate, date_trunc('day', dob))) < public.fnvh_juvenileage(agegroup) THEN
        RETURN 1;
    END IF;
    RETURN 0;
END
$fn$)sql");
    return out;
}
