/*
 * Builds the calls to the suite's stored procedures and scalar functions and puts them behind one
 * IVhServerRoutines object per back end. VhServerProcName and SetupVhServerProc give a
 * TVhMSStoredProc its name and its ordered parameter list. TVhServerRoutinesBase fills the inputs,
 * runs the procedure and reads the outputs back into result structs, and it runs the CFG functions
 * as statement text through the connection. Every method first passes its database through
 * Connection, which refuses a database whose back end differs from the one the object was built
 * for. The two subclasses differ only in the password methods: SQL Server runs its functions as
 * statement text, while the other back ends call the C++ routines of VhLocalRoutines.
 */
#include "db/VhServerRoutines.h"

#include "core/utErrors.h"
#include "db/VhBackend.h"
#include "db/VhDialectBackends.h"
#include "db/VhLocalRoutines.h"
#include "db/VhMSAccess.h"
#include "db/VhSQLDatabase.h"

#include <QSqlQuery>

// The name under which each procedure is called; a value outside the enumeration falls through to
// an empty string.
QString VhServerProcName(TVhServerProc proc) {
    switch (proc) {
    case TVhServerProc::Login:
        return QStringLiteral("vhsp_Login");
    case TVhServerProc::Logout:
        return QStringLiteral("vhsp_Logout");
    case TVhServerProc::WriteLoginHistory:
        return QStringLiteral("vhsp_WriteLoginHistory");
    case TVhServerProc::CheckPasswordStrength:
        return QStringLiteral("vhsp_CheckPasswordStrength");
    case TVhServerProc::GetNextNumber:
        return QStringLiteral("vhsp_GetNextNumber;1");
    }
    return QString();
}

// The parameter list is cleared before any parameter is created, so setting up the same component
// twice, or for another routine, leaves only the new routine's parameters. RETURN_VALUE is always
// created first and the others follow in the order of the call form.
void SetupVhServerProc(TVhMSStoredProc& proc, TVhServerProc routine) {
    using D = TVhParamDirection;
    using T = TVhFieldType;
    proc.SetStoredProcName(VhServerProcName(routine));
    TVhParams& p = proc.Params();
    p.Clear();
    p.CreateParam(T::Integer, QStringLiteral("RETURN_VALUE"), D::Result);
    switch (routine) {
    case TVhServerProc::Login:
        p.CreateParam(T::String, QStringLiteral("UserName"), D::Input, 15);
        p.CreateParam(T::String, QStringLiteral("Password"), D::Input, 15);
        // InputOutput parameters are the ones the procedure writes back; callers seed them before
        // the call and read them after it.
        p.CreateParam(T::Boolean, QStringLiteral("PasswordExpired"), D::InputOutput);
        p.CreateParam(T::String, QStringLiteral("ErrorMessage"), D::InputOutput, 300);
        p.CreateParam(T::Boolean, QStringLiteral("PrimaryLogin"), D::Input);
        p.CreateParam(T::String, QStringLiteral("ModuleName"), D::Input, 128);
        p.CreateParam(T::String, QStringLiteral("ModuleVersion"), D::Input, 128);
        p.CreateParam(T::String, QStringLiteral("LoginSessionKey"), D::InputOutput, 22);
        break;
    case TVhServerProc::Logout:
        p.CreateParam(T::String, QStringLiteral("LoginSessionKey"), D::Input, 22);
        break;
    case TVhServerProc::WriteLoginHistory:
        p.CreateParam(T::String, QStringLiteral("UserName"), D::Input, 15);
        p.CreateParam(T::Boolean, QStringLiteral("Success"), D::Input);
        p.CreateParam(T::Boolean, QStringLiteral("PrimaryLogin"), D::Input);
        p.CreateParam(T::String, QStringLiteral("ModuleName"), D::Input, 128);
        p.CreateParam(T::String, QStringLiteral("ModuleVersion"), D::Input, 128);
        p.CreateParam(T::String, QStringLiteral("LoginSessionKey"), D::InputOutput, 22);
        break;
    case TVhServerProc::CheckPasswordStrength:
        p.CreateParam(T::String, QStringLiteral("UserName"), D::Input, 15);
        p.CreateParam(T::String, QStringLiteral("Password"), D::Input, 15);
        p.CreateParam(T::String, QStringLiteral("ErrorMessage"), D::InputOutput, 300);
        break;
    case TVhServerProc::GetNextNumber:
        p.CreateParam(T::String, QStringLiteral("NumberType"), D::Input, 3);
        p.CreateParam(T::String, QStringLiteral("Agency"), D::Input, 4);
        p.CreateParam(T::String, QStringLiteral("ServerKey"), D::Input, 22);
        p.CreateParam(T::String, QStringLiteral("NextNumber"), D::InputOutput, 15);
        break;
    }
}

// Returns the statement as separate lines that the caller joins with line feeds. The empty line
// separates the UPDATE from the SELECT, whose @@ROWCOUNT reports how many rows the UPDATE changed,
// so an unknown user name yields 0. The password reaches the server only as the :Password
// parameter and is transformed there by fnvh_EncryptPassword.
QStringList VhServerSql::UpdatePassword() {
    return {QStringLiteral("UPDATE "),
            QStringLiteral("  Users"),
            QStringLiteral("SET"),
            QStringLiteral("  EncryptedPassword = dbo.fnvh_EncryptPassword (:Password),  "),
            QStringLiteral("  PwdLastChanged = GETDATE(),"),
            QStringLiteral("  PwdChangeNow = 0"),
            QStringLiteral("WHERE"),
            QStringLiteral("  UserName = :UserName"),
            QString(),
            QStringLiteral("SELECT @@ROWCOUNT AS Successful")};
}

namespace {

// Normalises a date argument for IsJuvenile2. A null or invalid variant becomes a null QDateTime,
// so the parameter still carries a date-time type; a QDate becomes a QDateTime at 00:00 of the
// same day; anything else, a QDateTime included, passes through unchanged.
QVariant DateValue(const QVariant& v) {
    if (v.isNull() || !v.isValid())
        return QVariant(QMetaType::fromType<QDateTime>());
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    return v;
}

// The part every back end shares: the procedures through a stored-procedure
// component (routed to C++ where the back end has no such routine) and the
// CFG functions through statement text.
class TVhServerRoutinesBase : public IVhServerRoutines {
public:
    explicit TVhServerRoutinesBase(TVhBackend backend) : FBackend(backend) {}
    TVhBackend Backend() const override { return FBackend; }

    // Every output parameter is seeded with false or an empty string before ExecProc, and the
    // results are then read from the same parameters. A non-zero RETURN_VALUE counts as accepted,
    // and the session key is trimmed of surrounding blanks.
    TVhLoginResult Login(TVhSQLDatabase& empMast, const TVhLoginRequest& request) override {
        TVhMSStoredProc sp;
        Prepare(sp, empMast, TVhServerProc::Login);
        sp.ParamByName(QStringLiteral("UserName")).SetAsString(request.UserName);
        sp.ParamByName(QStringLiteral("Password")).SetAsString(request.Password);
        sp.ParamByName(QStringLiteral("PasswordExpired")).SetAsBoolean(false);
        sp.ParamByName(QStringLiteral("ErrorMessage")).SetAsString(QString());
        sp.ParamByName(QStringLiteral("PrimaryLogin")).SetAsBoolean(request.PrimaryLogin);
        sp.ParamByName(QStringLiteral("ModuleName")).SetAsString(request.ModuleName);
        sp.ParamByName(QStringLiteral("ModuleVersion")).SetAsString(request.ModuleVersion);
        sp.ParamByName(QStringLiteral("LoginSessionKey")).SetAsString(QString());
        sp.ExecProc();
        TVhLoginResult r;
        r.Accepted = sp.ParamByName(QStringLiteral("RETURN_VALUE")).AsInteger() != 0;
        r.PasswordExpired = sp.ParamByName(QStringLiteral("PasswordExpired")).AsBoolean();
        r.ErrorMessage = sp.ParamByName(QStringLiteral("ErrorMessage")).AsString();
        r.LoginSessionKey = sp.ParamByName(QStringLiteral("LoginSessionKey")).AsString().trimmed();
        return r;
    }

    void Logout(TVhSQLDatabase& empMast, const QString& loginSessionKey) override {
        TVhMSStoredProc sp;
        Prepare(sp, empMast, TVhServerProc::Logout);
        sp.ParamByName(QStringLiteral("LoginSessionKey")).SetAsString(loginSessionKey);
        sp.ExecProc();
    }

    // The procedure's LoginSessionKey output is returned only for a primary sign-in; otherwise the
    // method returns an empty string, whatever the procedure wrote there.
    QString WriteLoginHistory(TVhSQLDatabase& empMast, const TVhLoginHistoryEntry& entry) override {
        TVhMSStoredProc sp;
        Prepare(sp, empMast, TVhServerProc::WriteLoginHistory);
        sp.ParamByName(QStringLiteral("UserName")).SetAsString(entry.UserName);
        sp.ParamByName(QStringLiteral("Success")).SetAsBoolean(entry.Success);
        sp.ParamByName(QStringLiteral("PrimaryLogin")).SetAsBoolean(entry.PrimaryLogin);
        sp.ParamByName(QStringLiteral("ModuleName")).SetAsString(entry.ModuleName);
        sp.ParamByName(QStringLiteral("ModuleVersion")).SetAsString(entry.ModuleVersion);
        sp.ParamByName(QStringLiteral("LoginSessionKey")).SetAsString(QString());
        sp.ExecProc();
        return entry.PrimaryLogin ? sp.ParamByName(QStringLiteral("LoginSessionKey")).AsString().trimmed()
                                  : QString();
    }

    bool CheckPasswordStrength(TVhSQLDatabase& empMast, const QString& userName, const QString& password,
                               QString& errorMessage) override {
        TVhMSStoredProc sp;
        Prepare(sp, empMast, TVhServerProc::CheckPasswordStrength);
        sp.ParamByName(QStringLiteral("UserName")).SetAsString(userName);
        sp.ParamByName(QStringLiteral("Password")).SetAsString(password);
        sp.ParamByName(QStringLiteral("ErrorMessage")).SetAsString(QString());
        sp.ExecProc();
        const bool ok = sp.ParamByName(QStringLiteral("RETURN_VALUE")).AsInteger() != 0;
        // errorMessage is overwritten on both outcomes: it is cleared when the password passes, so
        // no text from the caller survives, and it is filled from the procedure otherwise.
        errorMessage = ok ? QString() : sp.ParamByName(QStringLiteral("ErrorMessage")).AsString();
        return ok;
    }

    // Runs against the CFG database. The return code is passed through unchanged (for example
    // nnRangeExhausted, 4). NextNumber is read whether or not the call succeeded, because on
    // failure it holds the procedure's short description instead of a number.
    TVhNextNumberResult GetNextNumber(TVhSQLDatabase& cfg, const QString& numberType, const QString& agency,
                                      const QString& serverKey) override {
        TVhMSStoredProc sp;
        Prepare(sp, cfg, TVhServerProc::GetNextNumber);
        sp.ParamByName(QStringLiteral("NumberType")).SetAsString(numberType);
        sp.ParamByName(QStringLiteral("Agency")).SetAsString(agency);
        sp.ParamByName(QStringLiteral("ServerKey")).SetAsString(serverKey);
        sp.ParamByName(QStringLiteral("NextNumber")).SetAsString(QString());
        sp.ExecProc();
        TVhNextNumberResult r;
        r.ReturnValue = sp.ParamByName(QStringLiteral("RETURN_VALUE")).AsInteger();
        r.NextNumber = sp.ParamByName(QStringLiteral("NextNumber")).AsString().trimmed();
        return r;
    }

    QString GetUniqueID(TVhSQLDatabase& cfg) override {
        // Runs the GetUniqueID statement without parameters and returns its single value as text.
        return Connection(cfg).ExecScalar(QString::fromLatin1(VhServerSql::GetUniqueID)).toString();
    }

    int IsJuvenile2(TVhSQLDatabase& cfg, const QVariant& dateOfBirth, const QVariant& referenceDate,
                    const QVariant& currentDate, const QString& ageGroup) override {
        // Each date goes through DateValue first, so QDate and null arguments bind as date-time
        // values; the function's result comes back as an integer.
        return Connection(cfg)
            .ExecScalar(QString::fromLatin1(VhServerSql::IsJuvenile),
                        {{QStringLiteral("DateOfBirth"), DateValue(dateOfBirth)},
                         {QStringLiteral("ReferenceDate"), DateValue(referenceDate)},
                         {QStringLiteral("CurrentDate"), DateValue(currentDate)},
                         {QStringLiteral("AgeGroup"), ageGroup}})
            .toInt();
    }

protected:
    // The open connection of a database component, which must be on this
    // back end.
    TVhConnection& Connection(TVhSQLDatabase& db) const {
        // Every routine goes through here. It throws EDatabaseError naming both back ends when
        // they differ, so a SQL Server routines object never runs against a database on, for
        // example, SQLite.
        TVhConnection& c = db.Connection();
        if (c.Backend() != FBackend)
            throw EDatabaseError(QStringLiteral("The %1 server routines cannot run on %2.")
                                     .arg(BackendName(FBackend), c.Description()));
        return c;
    }

    void Prepare(TVhMSStoredProc& sp, TVhSQLDatabase& db, TVhServerProc routine) const {
        // Called only for its back-end check, so a mismatched database throws before the component
        // is touched.
        Connection(db);
        // The component is named after the part of the routine name before the first semicolon, so
        // "vhsp_GetNextNumber;1" gives "vhsp_GetNextNumber".
        sp.setObjectName(VhServerProcName(routine).section(QLatin1Char(';'), 0, 0));
        sp.SetConnection(&db);
        SetupVhServerProc(sp, routine);
    }

private:
    // Fixed at construction; Backend reports it and Connection compares every database against it.
    TVhBackend FBackend;
};

// SQL Server: the suite's own password functions in statement text.
class TVhSqlServerRoutines final : public TVhServerRoutinesBase {
public:
    TVhSqlServerRoutines() : TVhServerRoutinesBase(TVhBackend::SQLServer) {}

    bool CheckPassword(TVhSQLDatabase& empMast, const QString& userName, const QString& password) override {
        // Runs fnvh_CheckPassword as a scalar query after the back-end check.
        const QVariant v = Connection(empMast).ExecScalar(
            QString::fromLatin1(VhServerSql::CheckPassword),
            {{QStringLiteral("UserName"), userName}, {QStringLiteral("Password"), password}});
        // The result counts as a match when it reads as a non-zero integer or as a true boolean,
        // which covers either form of the returned value.
        return v.toInt() != 0 || v.toBool();
    }

    QString EncryptPassword(TVhSQLDatabase& empMast, const QString& password) override {
        return Connection(empMast)
            .ExecScalar(QString::fromLatin1(VhServerSql::EncryptPassword),
                        {{QStringLiteral("Password"), password}})
            .toString();
    }

    int UpdatePassword(TVhSQLDatabase& empMast, const QString& userName, const QString& password) override {
        // Joins the lines of VhServerSql::UpdatePassword into one batch and binds both names once.
        QSqlQuery q = Connection(empMast).Exec(
            VhServerSql::UpdatePassword().join(QLatin1Char('\n')),
            {{QStringLiteral("Password"), password}, {QStringLiteral("UserName"), userName}});
        // The update's row count comes first, then the row of the SELECT.
        do {
            // The UPDATE's result is not a SELECT and is skipped; the first result set that yields
            // a row supplies the count.
            if (q.isSelect() && q.next())
                return q.value(0).toInt();
        } while (q.nextResult());
        // No result set returned a row, which is reported as no rows updated.
        return 0;
    }

    void ReleaseLockout(TVhSQLDatabase&, const QString&) override {
        // Always throws: on SQL Server, lock-outs are not released through these routines.
        throw EDatabaseError(
            QStringLiteral("Locked-out users are released with the user administration of the SQL Server."));
    }
};

// SQLite and PostgreSQL: the program's own implementation.
class TVhLocalServerRoutines final : public TVhServerRoutinesBase {
public:
    explicit TVhLocalServerRoutines(TVhBackend backend) : TVhServerRoutinesBase(backend) {}

    bool CheckPassword(TVhSQLDatabase& empMast, const QString& userName, const QString& password) override {
        // The comparison runs in C++ over the connection, after the back-end check.
        return VhLocalCheckPassword(Connection(empMast), userName, password);
    }

    QString EncryptPassword(TVhSQLDatabase&, const QString& password) override {
        // Hashes in C++ without touching the database, so the database argument is unused and no
        // back-end check is made.
        return VhHashPassword(password);
    }

    int UpdatePassword(TVhSQLDatabase& empMast, const QString& userName, const QString& password) override {
        // Delegates to VhLocalRoutines once Connection has accepted the database; ReleaseLockout
        // below follows the same pattern.
        return VhLocalUpdatePassword(Connection(empMast), userName, password);
    }

    void ReleaseLockout(TVhSQLDatabase& empMast, const QString& userName) override {
        VhLocalReleaseLockout(Connection(empMast), userName);
    }
};

} // namespace

std::unique_ptr<IVhServerRoutines> VhNewSuiteServerRoutines() {
    // Returns the routines fixed to the SQL Server back end.
    return std::make_unique<TVhSqlServerRoutines>();
}

std::unique_ptr<IVhServerRoutines> VhNewLocalServerRoutines(TVhBackend backend) {
    // The local routines keep the back end they were created for, so Connection accepts only
    // databases on that one.
    return std::make_unique<TVhLocalServerRoutines>(backend);
}

std::unique_ptr<IVhServerRoutines> CreateVhServerRoutines(TVhBackend backend) {
    // Leaves the choice of implementation to the back end's dialect.
    return DialectFor(backend).NewServerRoutines();
}
