#include "db/VhLocalRoutines.h"

#include "core/utClock.h"
#include "core/utErrors.h"
#include "core/utReportNumbers.h"
#include "core/utUniqueKey.h"
#include "db/VhBackend.h"
#include "db/VhDataSet.h"
#include "db/VhTransaction.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <sodium.h>

namespace {

// --- libsodium -------------------------------------------------------------------------

void EnsureSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw Exception(QStringLiteral("The password library could not be initialised."));
}

// Password bytes that are wiped when they go out of scope.
class TSecretBytes {
public:
    explicit TSecretBytes(const QString& text) : FBytes(text.toUtf8()) {}
    ~TSecretBytes() { sodium_memzero(FBytes.data(), size_t(FBytes.size())); }
    TSecretBytes(const TSecretBytes&) = delete;
    TSecretBytes& operator=(const TSecretBytes&) = delete;
    const char* Data() const { return FBytes.constData(); }
    unsigned long long Size() const { return static_cast<unsigned long long>(FBytes.size()); }

private:
    QByteArray FBytes;
};

bool LooksLikeHash(const QByteArray& hash) {
    return hash.startsWith("$argon2") && hash.size() < int(crypto_pwhash_STRBYTES);
}

// A hash of a random password, made once: an unknown user's password is
// checked against it, so a refusal costs the same time whether the user exists
// or not.
const QByteArray& DummyHash() {
    static const QByteArray hash = [] {
        unsigned char random[32];
        randombytes_buf(random, sizeof random);
        const QString secret =
            QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(random), sizeof random).toHex());
        sodium_memzero(random, sizeof random);
        return VhHashPassword(secret).toLatin1();
    }();
    return hash;
}

bool VerifyBytes(const QByteArray& hash, const TSecretBytes& password) {
    return crypto_pwhash_str_verify(hash.constData(), password.Data(), password.Size()) == 0;
}

// --- common passwords -------------------------------------------------------------

const QSet<QString>& CommonPasswords() {
    // Lower case.  Passwords shorter than the minimum length are refused
    // anyway and not listed.
    static const QSet<QString> list = [] {
        const char* const words =
            "password password1 password12 password123 password1234 password2 password! passw0rd passw0rd1 "
            "p@ssw0rd p@ssword pa$$word 1password passwort motdepasse 12345678 123456789 1234567890 "
            "87654321 987654321 11111111 22222222 33333333 44444444 55555555 66666666 77777777 88888888 "
            "99999999 00000000 12341234 11223344 12121212 123123123 147258369 159753456 1q2w3e4r "
            "1q2w3e4r5t 1qaz2wsx 12qwaszx zaq12wsx q1w2e3r4 q1w2e3r4t5 qwertyuiop qwerty123 qwerty1234 "
            "qwerty12 qwertyui qwer1234 1234qwer 123qweasd qazwsxedc asdfghjk asdfghjkl asdf1234 zxcvbnm1 "
            "azerty123 abcd1234 abc12345 abcdefgh aaaaaaaa iloveyou iloveyou1 loveyou1 lovely12 sunshine "
            "sunshine1 princess princess1 football football1 football123 baseball basketball soccer12 "
            "hockey12 superman batman12 trustno1 welcome1 welcome123 letmein1 letmein123 letmein! "
            "monkey12 dragon12 master12 michael1 michelle jennifer jessica1 ashley12 nicole12 daniel12 "
            "thomas12 robert12 matthew1 andrew12 joshua12 jordan23 hunter12 killer12 pepper12 ginger12 "
            "cookie12 chocolate butterfly starwars whatever computer internet freedom1 shadow12 mustang1 "
            "charlie1 changeme changeme1 default1 administrator admin123 admin1234 rootroot test1234 "
            "testtest secret12 security summer2023 summer2024 summer2025 winter2023 winter2024 "
            "winter2025 spring2024 spring2025 autumn2024 january1 liverpool chelsea1 arsenal1 pokemon1 "
            "minecraft samsung1 google123 facebook linkedin babygirl babygirl1 officer1 sheriff1 "
            "police123 policeman deputy123 dispatch1";
        QSet<QString> s;
        for (const QString& w : QString::fromLatin1(words).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            s.insert(w);
        return s;
    }();
    return list;
}

// --- the sign-in clock ----------------------------------------------------------

QString ComputerName() {
    return QSysInfo::machineHostName().left(64);
}

// SQLite has no server clock.  See VhSqliteSignInNow in the header.
const QString kSignInClockTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS VhSignInClock (ComputerName TEXT NOT NULL, Boot TEXT NOT NULL, "
    "WallMSecs BIGINT NOT NULL, UptimeMSecs BIGINT NOT NULL, PRIMARY KEY (ComputerName, Boot))");

QDateTime SqliteSignInNow(TVhConnection& c) {
    const TUptime uptime = Clock().Uptime();
    const QString computer = ComputerName();
    c.ExecNative(kSignInClockTable);
    const auto read = [&]() -> std::optional<QPair<qint64, qint64>> {
        QSqlQuery q(c.Database());
        q.setForwardOnly(true);
        q.prepare(
            QStringLiteral("SELECT WallMSecs, UptimeMSecs FROM VhSignInClock WHERE ComputerName = ? AND "
                           "Boot = ?"));
        q.addBindValue(computer);
        q.addBindValue(uptime.Boot);
        if (!q.exec())
            throw EDatabaseError(q.lastError().text(), q.lastError().nativeErrorCode());
        if (!q.next())
            return std::nullopt;
        return QPair<qint64, qint64>(q.value(0).toLongLong(), q.value(1).toLongLong());
    };
    std::optional<QPair<qint64, qint64>> anchor = read();
    if (!anchor) {
        // The first reading since the computer started: the wall clock as it
        // reads now.  Readings of earlier starts are of no use any more.
        c.ExecNativeScalar({QStringLiteral("DELETE FROM VhSignInClock WHERE ComputerName = ? AND Boot <> ?"),
                            {computer, uptime.Boot}});
        c.ExecNativeScalar(
            {QStringLiteral("INSERT OR IGNORE INTO VhSignInClock (ComputerName, Boot, WallMSecs, "
                            "UptimeMSecs) VALUES (?, ?, ?, ?)"),
             {computer, uptime.Boot, Clock().Now().toMSecsSinceEpoch(), uptime.MSecs}});
        anchor = read();
        if (!anchor)
            throw EDatabaseError(QStringLiteral("The sign-in clock of this computer cannot be read."));
    }
    return QDateTime::fromMSecsSinceEpoch(anchor->first + (uptime.MSecs - anchor->second));
}

// A time as SQLite keeps the sign-in times: text that orders as the times do,
// also against stored times without milliseconds.
QString SqliteTimeText(const QDateTime& t) {
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// The time of the sign-in routines on one connection, named in their
// statements as {Now}, {WindowStart} ({Now} less the count window),
// {WindowEnd} ({Now} plus the count window) and {LockEnd} ({Now} plus the
// lock-out).
//   PostgreSQL: the server's clock, LOCALTIMESTAMP (the start of the
//     statement's transaction, to the microsecond); no time of the
//     workstation is bound.
//   SQLite: the computer's sign-in clock (VhSqliteSignInNow), to the
//     millisecond, bound as text.
class TSignInTime {
public:
    explicit TSignInTime(TVhConnection& c) : FServer(c.Backend() != TVhBackend::SQLite) {
        if (!FServer)
            FNow = SqliteSignInNow(c);
    }

    QString Sql(QString text) const {
        const auto put = [&](const char* name, const QString& server, const char* param) {
            text.replace(QLatin1String(name), FServer ? server : QLatin1String(param));
        };
        const QString now = QStringLiteral("LOCALTIMESTAMP");
        const auto plus = [&](int secs) {
            return QStringLiteral("(LOCALTIMESTAMP %1 INTERVAL '%2 seconds')")
                .arg(secs < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                .arg(qAbs(secs));
        };
        put("{Now}", now, ":SignInNow");
        put("{WindowStart}", plus(-VhLockoutWindowSecs), ":SignInWindowStart");
        put("{WindowEnd}", plus(VhLockoutWindowSecs), ":SignInWindowEnd");
        put("{LockEnd}", plus(VhLockoutSecs), ":SignInLockEnd");
        return text;
    }

    QVariantMap Params(QVariantMap params) const {
        if (!FServer) {
            params.insert(QStringLiteral("SignInNow"), SqliteTimeText(FNow));
            params.insert(QStringLiteral("SignInWindowStart"),
                          SqliteTimeText(FNow.addSecs(-VhLockoutWindowSecs)));
            params.insert(QStringLiteral("SignInWindowEnd"),
                          SqliteTimeText(FNow.addSecs(VhLockoutWindowSecs)));
            params.insert(QStringLiteral("SignInLockEnd"), SqliteTimeText(FNow.addSecs(VhLockoutSecs)));
        }
        return params;
    }

    QSqlQuery Exec(TVhConnection& c, const QString& sql, const QVariantMap& params = {}) const {
        return c.Exec(Sql(sql), Params(params));
    }

private:
    bool FServer = false;
    QDateTime FNow; // SQLite
};

// --- database helpers -------------------------------------------------------------

QString Cut(const QString& s, int width) {
    return s.left(width);
}

void InsertHistory(TVhConnection& c, const TSignInTime& time, const QString& userName, bool success,
                   bool primaryLogin, const QString& moduleName, const QString& moduleVersion,
                   const QString& sessionKey) {
    time.Exec(
        c,
        QStringLiteral("INSERT INTO LoginHistory (UserName, LoginTime, Success, PrimaryLogin, ModuleName, "
                       "ModuleVersion, LoginSessionKey, ComputerName, UNIQUEKEY) VALUES (:UserName, "
                       "{Now}, :Success, :PrimaryLogin, :ModuleName, :ModuleVersion, :LoginSessionKey, "
                       ":ComputerName, :UniqueKey)"),
        {{QStringLiteral("UserName"), Cut(userName, 15)},
         {QStringLiteral("Success"), success},
         {QStringLiteral("PrimaryLogin"), primaryLogin},
         {QStringLiteral("ModuleName"), Cut(moduleName, 128)},
         {QStringLiteral("ModuleVersion"), Cut(moduleVersion, 128)},
         {QStringLiteral("LoginSessionKey"),
          sessionKey.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(sessionKey)},
         {QStringLiteral("ComputerName"), ComputerName()},
         {QStringLiteral("UniqueKey"), NewUniqueKey()}});
}

struct TUserRow {
    bool found = false;
    QString userName;
    QByteArray hash;
    bool changeNow = false;
};

TUserRow ReadUser(TVhConnection& c, const QString& userName) {
    TUserRow row;
    if (userName.isEmpty())
        return row;
    QSqlQuery q = c.Exec(QStringLiteral("SELECT UserName, EncryptedPassword, PwdChangeNow FROM Users WHERE "
                                        "UPPER(UserName) = UPPER(:UserName)"),
                         {{QStringLiteral("UserName"), userName}});
    if (!q.next())
        return row;
    row.found = true;
    row.userName = q.value(0).toString().trimmed();
    row.hash = q.value(1).toString().trimmed().toLatin1();
    row.changeNow = q.value(2).toInt() != 0;
    return row;
}

// Checks a password against a user's hash; a missing or malformed hash is
// checked against the dummy hash and fails.
bool VerifyUserPassword(const TUserRow& user, const QString& password) {
    const TSecretBytes bytes(password);
    if (user.found && LooksLikeHash(user.hash))
        return VerifyBytes(user.hash, bytes) && !password.isEmpty();
    VerifyBytes(DummyHash(), bytes);
    return false;
}

// Inside the sign-in's transaction: locks the user's row (concurrent
// sign-ins of the user are decided one after the other) and tells whether the
// user is locked out now.  Times that lie ahead of the routine's clock - set
// by a clock that was ahead, or before the clock was set back - are brought
// back first: a lock-out never ends later than the full lock-out from now,
// and the refusals count from now at the latest.
bool LockUserRow(TVhConnection& c, const TSignInTime& time, const QString& userName) {
    QSqlQuery q = time.Exec(
        c,
        QStringLiteral(
            "UPDATE Users SET "
            "LockedUntil = CASE WHEN LockedUntil > {LockEnd} THEN {LockEnd} ELSE LockedUntil END, "
            "FailedLoginsFrom = CASE "
            "WHEN LockedUntil > {Now} AND FailedLoginsFrom > {LockEnd} THEN {LockEnd} "
            "WHEN (LockedUntil IS NULL OR LockedUntil <= {Now}) AND FailedLoginsFrom > {Now} THEN {Now} "
            "ELSE FailedLoginsFrom END "
            "WHERE UserName = :UserName "
            "RETURNING CASE WHEN LockedUntil > {Now} THEN 1 ELSE 0 END"),
        {{QStringLiteral("UserName"), userName}});
    const bool locked = q.next() && q.value(0).toInt() != 0;
    q.finish();
    return locked;
}

// Counts a refused sign-in of a user who is not locked out, whose refusal is
// already in the history: the refusals within VhLockoutWindowSecs of now, on
// either side (a refusal stamped ahead by a clock that was ahead counts, but
// not for longer than that), and not before FailedLoginsFrom (the last
// accepted sign-in, release or end of a lock-out; a refusal at that very
// moment counts).  At VhLockoutFailures the user is locked out for
// VhLockoutSecs, and the refusals from the end of the lock-out on count
// towards the next one.  Runs inside the sign-in's transaction, after
// LockUserRow.
void CountRefusal(TVhConnection& c, const TSignInTime& time, const QString& userName) {
    QSqlQuery count =
        time.Exec(c,
                  QStringLiteral("SELECT COUNT(*) FROM LoginHistory H, Users U WHERE U.UserName = :UserName "
                                 "AND H.UserName = U.UserName AND H.Success = 0 AND H.LoginTime >= "
                                 "{WindowStart} AND H.LoginTime <= {WindowEnd} AND (U.FailedLoginsFrom IS "
                                 "NULL OR H.LoginTime >= U.FailedLoginsFrom)"),
                  {{QStringLiteral("UserName"), userName}});
    const int refusals = count.next() ? count.value(0).toInt() : 0;
    count.finish();
    if (refusals < VhLockoutFailures) {
        c.Exec(QStringLiteral("UPDATE Users SET FailedLogins = :Refusals WHERE UserName = :UserName"),
               {{QStringLiteral("Refusals"), refusals}, {QStringLiteral("UserName"), userName}});
        return;
    }
    time.Exec(c,
              QStringLiteral("UPDATE Users SET FailedLogins = :Refusals, LockedUntil = {LockEnd}, "
                             "FailedLoginsFrom = {LockEnd} WHERE UserName = :UserName"),
              {{QStringLiteral("Refusals"), refusals}, {QStringLiteral("UserName"), userName}});
}

// --- statements kept prepared ----------------------------------------------------

// A statement that runs often, prepared once per connection and kept: on
// PostgreSQL a statement prepared for each call costs three round trips
// (prepare, run, deallocate), a kept one costs one.  A connection that is
// closed takes its statements with it (they are dropped at the next use of
// any connection).
class TKeptStatements {
public:
    // Runs the statement written in the program's form with its parameters
    // by name (the program's one thread of database work).  A kept statement
    // that fails is prepared again and run once more (its table may have
    // been made again since); a statement just prepared that fails raises
    // EDatabaseError.  Read the rows, then finish() the query.
    QSqlQuery& Exec(TVhConnection& c, const QString& sql, const QVariantMap& params) {
        QMutexLocker lock(&FMutex);
        for (auto it = FByConnection.begin(); it != FByConnection.end();)
            it = QSqlDatabase::contains(it->first) ? std::next(it) : FByConnection.erase(it);
        auto& kept = FByConnection[c.Database().connectionName()];
        for (;;) {
            TKept& k = kept[sql];
            const bool fresh = !k.query;
            if (fresh) {
                const TVhTranslatedSql t = c.Dialect().Translate(sql, c.DatabaseName());
                for (const QString& db : t.databases)
                    c.EnsureDatabaseAvailable(db);
                auto q = std::make_unique<QSqlQuery>(c.Database());
                q->setForwardOnly(true);
                if (!q->prepare(t.text)) {
                    const QSqlError e = q->lastError();
                    kept.erase(sql);
                    throw EDatabaseError(e.text(), e.nativeErrorCode());
                }
                k.query = std::move(q);
                k.names = t.paramNames;
            }
            for (int i = 0; i < k.names.size(); ++i)
                k.query->bindValue(i, c.Dialect().BindValue(Param(params, k.names[i])));
            if (k.query->exec())
                return *k.query;
            const QSqlError e = k.query->lastError();
            kept.erase(sql);
            if (fresh)
                throw EDatabaseError(e.text(), e.nativeErrorCode());
        }
    }

private:
    static QVariant Param(const QVariantMap& params, const QString& name) {
        for (auto it = params.begin(); it != params.end(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                return it.value();
        throw EDatabaseError(QStringLiteral("Parameter '%1' not found.").arg(name));
    }
    struct TKept {
        std::unique_ptr<QSqlQuery> query;
        QStringList names;
    };
    QMutex FMutex;
    std::map<QString, std::map<QString, TKept>> FByConnection; // Qt connection name -> statement text -> kept
};

TKeptStatements& KeptStatements() {
    static TKeptStatements kept;
    return kept;
}

// --- stored-procedure routes -----------------------------------------------------

TVhParam& ResultParam(TVhParams& p) {
    for (int i = 0; i < p.Count(); ++i)
        if (p.Items(i).Direction() == TVhParamDirection::Result)
            return p.Items(i);
    return p.CreateParam(TVhFieldType::Integer, QStringLiteral("RETURN_VALUE"), TVhParamDirection::Result);
}

void RouteLogin(TVhConnection& c, TVhParams& p) {
    TVhLoginRequest r;
    r.UserName = p.ParamByName(QStringLiteral("UserName")).AsString();
    r.Password = p.ParamByName(QStringLiteral("Password")).AsString();
    r.PrimaryLogin = p.ParamByName(QStringLiteral("PrimaryLogin")).AsBoolean();
    r.ModuleName = p.ParamByName(QStringLiteral("ModuleName")).AsString();
    r.ModuleVersion = p.ParamByName(QStringLiteral("ModuleVersion")).AsString();
    const TVhLoginResult result = VhLocalLogin(c, r);
    p.ParamByName(QStringLiteral("PasswordExpired")).SetAsBoolean(result.PasswordExpired);
    p.ParamByName(QStringLiteral("ErrorMessage")).SetAsString(result.ErrorMessage);
    p.ParamByName(QStringLiteral("LoginSessionKey")).SetAsString(result.LoginSessionKey);
    ResultParam(p).SetAsInteger(result.Accepted ? 1 : 0);
}

void RouteLogout(TVhConnection& c, TVhParams& p) {
    VhLocalLogout(c, p.ParamByName(QStringLiteral("LoginSessionKey")).AsString());
    ResultParam(p).SetAsInteger(0);
}

void RouteWriteLoginHistory(TVhConnection& c, TVhParams& p) {
    TVhLoginHistoryEntry e;
    e.UserName = p.ParamByName(QStringLiteral("UserName")).AsString();
    e.Success = p.ParamByName(QStringLiteral("Success")).AsBoolean();
    e.PrimaryLogin = p.ParamByName(QStringLiteral("PrimaryLogin")).AsBoolean();
    e.ModuleName = p.ParamByName(QStringLiteral("ModuleName")).AsString();
    e.ModuleVersion = p.ParamByName(QStringLiteral("ModuleVersion")).AsString();
    p.ParamByName(QStringLiteral("LoginSessionKey")).SetAsString(VhLocalWriteLoginHistory(c, e));
    ResultParam(p).SetAsInteger(0);
}

void RouteCheckPasswordStrength(TVhConnection&, TVhParams& p) {
    QString message;
    const bool ok = VhCheckPasswordRules(p.ParamByName(QStringLiteral("UserName")).AsString(),
                                         p.ParamByName(QStringLiteral("Password")).AsString(), message);
    p.ParamByName(QStringLiteral("ErrorMessage")).SetAsString(message);
    ResultParam(p).SetAsInteger(ok ? 1 : 0);
}

void RouteGetNextNumber(TVhConnection& c, TVhParams& p) {
    const TVhNextNumberResult r =
        VhLocalGetNextNumber(c, p.ParamByName(QStringLiteral("NumberType")).AsString(),
                             p.ParamByName(QStringLiteral("Agency")).AsString(),
                             p.ParamByName(QStringLiteral("ServerKey")).AsString());
    p.ParamByName(QStringLiteral("NextNumber")).SetAsString(r.NextNumber);
    ResultParam(p).SetAsInteger(r.ReturnValue);
}

} // namespace

// --- passwords -----------------------------------------------------------------------

QString VhHashPassword(const QString& password) {
    EnsureSodium();
    const TSecretBytes bytes(password);
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, bytes.Data(), bytes.Size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw Exception(QStringLiteral("The password could not be encrypted (not enough memory)."));
    return QString::fromLatin1(out);
}

bool VhVerifyPassword(const QString& hash, const QString& password) {
    EnsureSodium();
    TUserRow user;
    user.found = true;
    user.hash = hash.trimmed().toLatin1();
    return VerifyUserPassword(user, password);
}

bool VhIsCommonPassword(const QString& password) {
    return CommonPasswords().contains(password.toLower());
}

bool VhCheckPasswordRules(const QString& userName, const QString& password, QString& errorMessage) {
    errorMessage.clear();
    if (password.size() < VhPasswordMinLength)
        errorMessage =
            QStringLiteral("The password must be at least %1 characters long.").arg(VhPasswordMinLength);
    else if (password.size() > VhPasswordMaxLength)
        errorMessage =
            QStringLiteral("The password must not be longer than %1 characters.").arg(VhPasswordMaxLength);
    else if (password.trimmed().compare(userName.trimmed(), Qt::CaseInsensitive) == 0)
        errorMessage = QStringLiteral("The password must not be the user name.");
    else if (VhIsCommonPassword(password))
        errorMessage = QStringLiteral("The password is too common. Choose one that is harder to guess.");
    return errorMessage.isEmpty();
}

// --- sign-in -------------------------------------------------------------------------

TVhLoginResult VhLocalLogin(TVhConnection& c, const TVhLoginRequest& request) {
    EnsureSodium();
    DummyHash(); // made before the first check, so that no check pays for it
    const QString typedName = request.UserName.trimmed();
    const TUserRow user = ReadUser(c, typedName);
    const bool passwordOk = VerifyUserPassword(user, request.Password);
    // A hash made with weaker limits than today's is made again.
    const QString newHash =
        user.found && passwordOk &&
                crypto_pwhash_str_needs_rehash(user.hash.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                               crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0
            ? VhHashPassword(request.Password)
            : QString();

    // Whether the user is locked out is decided in the transaction that
    // records the attempt, at the time it is recorded with.
    TVhTransaction t(c);
    const TSignInTime time(c);
    const bool locked = user.found && LockUserRow(c, time, user.userName);
    const bool accepted = user.found && !locked && passwordOk;

    TVhLoginResult result;
    result.Accepted = accepted;
    if (accepted) {
        result.PasswordExpired = user.changeNow;
        if (request.PrimaryLogin)
            result.LoginSessionKey = NewUniqueKey();
        time.Exec(c,
                  QStringLiteral("UPDATE Users SET FailedLogins = 0, FailedLoginsFrom = {Now}, LockedUntil = "
                                 "NULL WHERE UserName = :UserName"),
                  {{QStringLiteral("UserName"), user.userName}});
        if (!newHash.isEmpty())
            c.Exec(QStringLiteral("UPDATE Users SET EncryptedPassword = :Hash WHERE UserName = :UserName"),
                   {{QStringLiteral("Hash"), newHash}, {QStringLiteral("UserName"), user.userName}});
    } else {
        result.ErrorMessage = QString::fromLatin1(VhLoginRefusedText);
    }
    InsertHistory(c, time, user.found ? user.userName : typedName, accepted, request.PrimaryLogin,
                  request.ModuleName, request.ModuleVersion, result.LoginSessionKey);
    if (user.found && !locked && !accepted)
        CountRefusal(c, time, user.userName);
    t.Commit();
    return result;
}

void VhLocalLogout(TVhConnection& c, const QString& loginSessionKey) {
    const QString key = loginSessionKey.trimmed();
    if (key.isEmpty())
        return;
    TSignInTime(c).Exec(c,
                        QStringLiteral("UPDATE LoginHistory SET LogoutTime = {Now} WHERE LoginSessionKey = "
                                       ":LoginSessionKey AND LogoutTime IS NULL"),
                        {{QStringLiteral("LoginSessionKey"), key}});
}

QString VhLocalWriteLoginHistory(TVhConnection& c, const TVhLoginHistoryEntry& entry) {
    const QString key = entry.PrimaryLogin && entry.Success ? NewUniqueKey() : QString();
    InsertHistory(c, TSignInTime(c), entry.UserName.trimmed(), entry.Success, entry.PrimaryLogin,
                  entry.ModuleName, entry.ModuleVersion, key);
    return key;
}

bool VhLocalCheckPassword(TVhConnection& c, const QString& userName, const QString& password) {
    EnsureSodium();
    DummyHash();
    const TUserRow user = ReadUser(c, userName.trimmed());
    return VerifyUserPassword(user, password);
}

int VhLocalUpdatePassword(TVhConnection& c, const QString& userName, const QString& password) {
    const QString hash = VhHashPassword(password);
    QSqlQuery q = TSignInTime(c).Exec(
        c,
        QStringLiteral("UPDATE Users SET EncryptedPassword = :Hash, PwdLastChanged "
                       "= {Now}, PwdChangeNow = 0 WHERE UPPER(UserName) = "
                       "UPPER(:UserName)"),
        {{QStringLiteral("Hash"), hash}, {QStringLiteral("UserName"), userName.trimmed()}});
    return qMax(0, q.numRowsAffected());
}

int VhLocalReleaseLockout(TVhConnection& c, const QString& userName) {
    QSqlQuery q =
        TSignInTime(c).Exec(c,
                            QStringLiteral("UPDATE Users SET FailedLogins = 0, FailedLoginsFrom = {Now}, "
                                           "LockedUntil = NULL WHERE UPPER(UserName) = UPPER(:UserName)"),
                            {{QStringLiteral("UserName"), userName.trimmed()}});
    return qMax(0, q.numRowsAffected());
}

QDateTime VhSqliteSignInNow(TVhConnection& sqlite) {
    return SqliteSignInNow(sqlite);
}

// --- numbers ------------------------------------------------------------------------

QStringList VhNextNumberTypes() {
    return {QStringLiteral("FIR")};
}

TVhNextNumberResult VhLocalGetNextNumber(TVhConnection& c, const QString& numberType, const QString& agency,
                                         const QString&) {
    // The server key names the workstation's server; numbers are kept per
    // agency, so every server of an agency draws from the same sequence.
    const QString type = numberType.trimmed().toUpper();
    const QString abbrev = agency.trimmed().toUpper();
    if (!VhNextNumberTypes().contains(type))
        return {nnUnknownType, QStringLiteral("Unknown type")};
    if (abbrev.isEmpty())
        return {nnUnknownAgency, QStringLiteral("Unknown agency")};
    const int year = Clock().Today().year();
    const QString head = abbrev + QStringLiteral("%1").arg(year % 100, 2, 10, QLatin1Char('0')) + type;
    const bool validPrefix = ReportNumberPrefix(head) == abbrev && IsReportNumber(head);

    if (validPrefix) {
        // One statement, so one transaction of its own: the agency must exist,
        // the year's row is made at 1 or raised by one, and a sequence at its
        // end stays as it is (no row comes back).  Concurrent callers queue
        // on the row (PostgreSQL) or on the database's write lock (SQLite,
        // whose write transaction starts with the statement).
        QSqlQuery& q = KeptStatements().Exec(
            c,
            QStringLiteral(
                "INSERT INTO CfgNextNumber (AGENCY, TYPE, NUMBERYEAR, LASTNUMBER, UNIQUEKEY) "
                "SELECT UPPER(ORG_ABBREV), :NumberType, CAST(:NumberYear AS INTEGER), 1, :UniqueKey "
                "FROM CFGAGNCY WHERE UPPER(ORG_ABBREV) = :Agency LIMIT 1 "
                "ON CONFLICT (AGENCY, TYPE, NUMBERYEAR) DO UPDATE SET LASTNUMBER = "
                "CfgNextNumber.LASTNUMBER + 1 WHERE CfgNextNumber.LASTNUMBER < :MaxSequence "
                "RETURNING LASTNUMBER"),
            {{QStringLiteral("NumberType"), type},
             {QStringLiteral("NumberYear"), year},
             {QStringLiteral("UniqueKey"), NewUniqueKey()},
             {QStringLiteral("Agency"), abbrev},
             {QStringLiteral("MaxSequence"), VhMaxSequence}});
        const int sequence = q.next() ? q.value(0).toInt() : 0;
        q.finish();
        if (sequence > 0)
            return {nnOk, head + QStringLiteral("%1").arg(sequence, 6, 10, QLatin1Char('0'))};
    }
    // Nothing was issued; tell why.
    const bool known =
        c.ExecScalar(QStringLiteral("SELECT COUNT(*) FROM CFGAGNCY WHERE UPPER(ORG_ABBREV) = :Agency"),
                     {{QStringLiteral("Agency"), abbrev}})
            .toInt() > 0;
    if (!known)
        return {nnUnknownAgency, QStringLiteral("Unknown agency")};
    if (!validPrefix)
        return {nnBadPrefix, QStringLiteral("Invalid prefix")};
    return {nnRangeExhausted, QStringLiteral("Range exhausted")};
}

// --- juvenile ages ----------------------------------------------------------------

int VhIsJuvenile(const QDate& dateOfBirth, const QDate& referenceDate, const QDate& currentDate,
                 int ageLimit) {
    const QDate on = referenceDate.isValid() ? referenceDate : currentDate;
    if (!dateOfBirth.isValid() || !on.isValid())
        return 0;
    int age = on.year() - dateOfBirth.year();
    if (on.month() < dateOfBirth.month() ||
        (on.month() == dateOfBirth.month() && on.day() < dateOfBirth.day()))
        --age;
    return age < ageLimit ? 1 : 0;
}

bool VhParseAgeValue(const QString& text, int& age) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok)
        age = v;
    return ok;
}

// --- routes -------------------------------------------------------------------------

QList<TVhStoredProcRoute> VhLocalStoredProcRoutes() {
    QList<TVhStoredProcRoute> routes;
    for (const TVhDialect* d : AllDialects()) {
        if (d->RunsSuiteRoutines())
            continue;
        const TVhBackend b = d->Backend();
        routes.append({b, VhServerProcName(TVhServerProc::Login), &RouteLogin});
        routes.append({b, VhServerProcName(TVhServerProc::Logout), &RouteLogout});
        routes.append({b, VhServerProcName(TVhServerProc::WriteLoginHistory), &RouteWriteLoginHistory});
        routes.append(
            {b, VhServerProcName(TVhServerProc::CheckPasswordStrength), &RouteCheckPasswordStrength});
        routes.append({b, VhServerProcName(TVhServerProc::GetNextNumber), &RouteGetNextNumber});
    }
    return routes;
}
