#include "db/VhSqliteFunctions.h"

#include "core/utErrors.h"
#include "core/utUniqueKey.h"
#include "db/VhLocalRoutines.h"

#include <QDir>
#include <QFileInfo>
#include <optional>
#include <sqlite3.h>

QString SoundexCode(const QString& text) {
    // Letters to digits: B F P V = 1; C G J K Q S X Z = 2; D T = 3; L = 4;
    // M N = 5; R = 6; vowels, H, W, Y = none (H and W do not separate equal codes).
    static const char codes[] = "01230120022455012623010202";
    QString out;
    QChar last = u'0';
    for (QChar ch : text) {
        const QChar c = ch.toUpper();
        if (c < u'A' || c > u'Z')
            continue;
        const QChar code = QLatin1Char(codes[c.unicode() - 'A']);
        if (out.isEmpty()) {
            out += c;
            last = code;
            continue;
        }
        if (code != u'0' && code != last)
            out += code;
        if (c != u'H' && c != u'W')
            last = code;
        if (out.size() == 4)
            break;
    }
    if (out.isEmpty())
        return QString();
    while (out.size() < 4)
        out += u'0';
    return out;
}

namespace {

void soundexFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* txt = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const QByteArray code = SoundexCode(QString::fromUtf8(txt ? txt : "")).toUtf8();
    sqlite3_result_text(ctx, code.constData(), int(code.size()), SQLITE_TRANSIENT);
}

QString valueText(sqlite3_value* v) {
    const auto* txt = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return QString::fromUtf8(txt ? txt : "");
}

// fnvh_GetUniqueID(guid): the 22-character unique key of a GUID given as text
// (hexadecimal digits, with or without braces and dashes).
void uniqueIdFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    try {
        const QByteArray key = UniqueKeyFromGuidText(valueText(argv[0])).toLatin1();
        sqlite3_result_text(ctx, key.constData(), int(key.size()), SQLITE_TRANSIENT);
    } catch (const Exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

// The date part of a stored date ('yyyy-MM-dd' with or without a time); an
// invalid date for null or any other text.
QDate valueDate(sqlite3_value* v) {
    if (sqlite3_value_type(v) == SQLITE_NULL)
        return QDate();
    return QDate::fromString(valueText(v).trimmed().left(10), QStringLiteral("yyyy-MM-dd"));
}

// Where fnvh_IsJuvenile2 reads SHAREDINI: the connection itself when it is on
// the CFG database or has it attached, else a read-only connection of its own
// to the CFG file beside the connection's database file.
struct TJuvenileAgeSource {
    sqlite3* own = nullptr;
    ~TJuvenileAgeSource() {
        if (own)
            sqlite3_close_v2(own);
    }
};

void deleteAgeSource(void* p) {
    delete static_cast<TJuvenileAgeSource*>(p);
}

QString cfgFileBeside(const QString& mainFile) {
    const QDir folder = QFileInfo(mainFile).absoluteDir();
    for (const QString& f : folder.entryList({QStringLiteral("*.db")}, QDir::Files))
        if (QFileInfo(f).completeBaseName().compare(QLatin1String("CFG"), Qt::CaseInsensitive) == 0)
            return folder.filePath(f);
    return QString();
}

// The handle and schema that hold SHAREDINI.
std::pair<sqlite3*, QByteArray> ageTable(sqlite3_context* ctx) {
    sqlite3* db = sqlite3_context_db_handle(ctx);
    if (sqlite3_db_filename(db, "CFG"))
        return {db, QByteArrayLiteral("CFG")};
    const char* mainFile = sqlite3_db_filename(db, "main");
    const QString main = QString::fromUtf8(mainFile ? mainFile : "");
    if (QFileInfo(main).completeBaseName().compare(QLatin1String("CFG"), Qt::CaseInsensitive) == 0)
        return {db, QByteArrayLiteral("main")};
    auto* source = static_cast<TJuvenileAgeSource*>(sqlite3_user_data(ctx));
    if (!source->own) {
        const QString file = main.isEmpty() ? QString() : cfgFileBeside(main);
        if (file.isEmpty())
            throw EDatabaseError(QStringLiteral("fnvh_IsJuvenile2: the CFG database is not available."));
        sqlite3* own = nullptr;
        if (sqlite3_open_v2(file.toUtf8().constData(), &own, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            const QString why = QString::fromUtf8(own ? sqlite3_errmsg(own) : "out of memory");
            sqlite3_close_v2(own);
            throw EDatabaseError(
                QStringLiteral("fnvh_IsJuvenile2: cannot open the CFG database: %1").arg(why));
        }
        sqlite3_busy_timeout(own, 10000);
        source->own = own;
    }
    return {source->own, QByteArrayLiteral("main")};
}

// The value of JuvenileAges/<id> in SHAREDINI, if there is a row.
std::optional<QString> readAgeValue(sqlite3* db, const QByteArray& schema, const QString& id) {
    const QByteArray sql = "SELECT VariableValue FROM \"" + schema +
                           "\".SHAREDINI WHERE UPPER(VariableGroup) = 'JUVENILEAGES' AND "
                           "UPPER(VariableId) = UPPER(?1)";
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(stmt);
        throw EDatabaseError(QStringLiteral("fnvh_IsJuvenile2: %1").arg(why));
    }
    const QByteArray key = id.toUtf8();
    sqlite3_bind_text(stmt, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
    std::optional<QString> value;
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        const auto* txt = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        value = QString::fromUtf8(txt ? txt : "");
    } else if (rc != SQLITE_DONE) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(stmt);
        throw EDatabaseError(QStringLiteral("fnvh_IsJuvenile2: %1").arg(why));
    }
    sqlite3_finalize(stmt);
    return value;
}

int juvenileAgeLimit(sqlite3_context* ctx, const QString& ageGroup) {
    const auto [db, schema] = ageTable(ctx);
    int age = VhDefaultJuvenileAge;
    const QString group = ageGroup.trimmed();
    if (!group.isEmpty()) {
        const std::optional<QString> v = readAgeValue(db, schema, group);
        if (v && VhParseAgeValue(*v, age))
            return age;
        if (group.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
            return VhDefaultJuvenileAge;
    }
    const std::optional<QString> general = readAgeValue(db, schema, QStringLiteral("General"));
    if (general && VhParseAgeValue(*general, age))
        return age;
    return VhDefaultJuvenileAge;
}

void deleteInt(void* p) {
    delete static_cast<int*>(p);
}

// fnvh_IsJuvenile2(date of birth, reference date, current date, age group):
// 1 when the person was a juvenile on the reference date (the current date
// when it is null) under SHAREDINI's JuvenileAges, else 0.  The age limit of
// a constant age group is read once per statement.
void isJuvenileFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    try {
        const QDate dob = valueDate(argv[0]);
        const QDate reference = valueDate(argv[1]);
        const QDate current = valueDate(argv[2]);
        if (!dob.isValid() || (!reference.isValid() && !current.isValid())) {
            sqlite3_result_int(ctx, 0);
            return;
        }
        int limit = 0;
        if (const auto* cached = static_cast<const int*>(sqlite3_get_auxdata(ctx, 3))) {
            limit = *cached;
        } else {
            limit = juvenileAgeLimit(ctx, valueText(argv[3]));
            sqlite3_set_auxdata(ctx, 3, new int(limit), deleteInt);
        }
        sqlite3_result_int(ctx, VhIsJuvenile(dob, reference, current, limit));
    } catch (const Exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

void check(int rc, sqlite3* db, const char* name) {
    if (rc != SQLITE_OK)
        throw EDatabaseError(QStringLiteral("Cannot register the SQL function %1: %2")
                                 .arg(QLatin1String(name), QString::fromUtf8(sqlite3_errmsg(db))));
}

} // namespace

void InstallSqliteFunctions(sqlite3* db) {
    check(sqlite3_create_function_v2(db, "SOUNDEX", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                     soundexFunction, nullptr, nullptr, nullptr),
          db, "SOUNDEX");
    check(sqlite3_create_function_v2(db, "fnvh_GetUniqueID", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                     uniqueIdFunction, nullptr, nullptr, nullptr),
          db, "fnvh_GetUniqueID");
    check(sqlite3_create_function_v2(db, "fnvh_IsJuvenile2", 4, SQLITE_UTF8, new TJuvenileAgeSource,
                                     isJuvenileFunction, nullptr, nullptr, deleteAgeSource),
          db, "fnvh_IsJuvenile2");
}
