#include "db/VhSqliteFunctions.h"

#include "core/utErrors.h"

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
}
