/*
 * Data sets over the program's connection that lock a row while it is edited or deleted, queries
 * with macros and an index hint, tables opened by name, and stored procedures. TVhMSDataSet takes
 * a lock through VhLockProvider, keyed on the row's UniqueKey, when Edit or Delete begins. Post,
 * Cancel, Delete and Close give it back, but only within the connection session that took it, as
 * tracked by ConnectCount. A stored procedure call first looks in a registry keyed by back end and
 * normalized name, which is seeded from VhLocalStoredProcRoutes. Only when no route is found and
 * the dialect runs suite routines is a call text prepared and sent to the server.
 */
#include "db/VhMSAccess.h"

#include "db/VhBackend.h"
#include "db/VhLocalRoutines.h"
#include "db/VhRecordLock.h"
#include "db/VhSQLDatabase.h"
#include "db/VhSqlText.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

// ===========================================================================
// Record locks

TVhMSDataSet::TVhMSDataSet(QObject* owner) : TVhCustomDataSet(owner) {
    Options() = TVhMSDataSetOptions();
    SetRefreshOptions(roBeforeEdit);
}

TVhMSDataSet::~TVhMSDataSet() {
    // Destruction gives back any lock still held, so a data set destroyed while editing does not
    // leave its row locked.
    ReleaseLock();
}

void TVhMSDataSet::TakeLock() {
    // With record locks off nothing is taken, and ReleaseLock also returns at once.
    if (!FRecordLocksMake)
        return;
    TVhField* key = FindField(QStringLiteral("UniqueKey"));
    // Without a connection or a stored UniqueKey field there is no row to name. FLockTableName
    // then stays empty, which also makes ReleaseLock a no-op.
    if (!Connection() || !key || key->IsCalculated()) {
        FLockTableName.clear();
        return;
    }
    TVhConnection& c = RawConnection();
    try {
        // A non-empty FLockTableName is the mark of a held lock. FLockConnectCount records the
        // session, so ReleaseLock can tell whether the lock is still this session's.
        FLockTableName =
            VhLockProvider(c.Backend()).Take(c, c.DatabaseName(), UpdatingTable(), key->AsString());
        FLockConnectCount = Connection()->ConnectCount();
    } catch (const EVhDBLockError&) {
        FLockTableName.clear();
        throw;
    } catch (const EDatabaseError& e) {
        FLockTableName.clear();
        RaiseWithName(e);
    } catch (...) {
        FLockTableName.clear();
        throw;
    }
}

void TVhMSDataSet::ReleaseLock() noexcept {
    if (!FRecordLocksMake || !Connection() || FLockTableName.isEmpty())
        return;
    // A lock of an earlier session went with that session.
    TVhConnection* c = Connection()->RawConnection();
    if (c && Connection()->ConnectCount() == FLockConnectCount)
        VhLockProvider(c->Backend()).Release(*c, FLockTableName);
    // Cleared even when the session changed, so the next TakeLock starts afresh.
    FLockTableName.clear();
}

void TVhMSDataSet::Edit() {
    if (State() != TVhDataSetState::Browse || IsEmpty() || !CanModify()) {
        // Nothing to lock: already editing, an insert (empty data set), or an error.
        TVhCustomDataSet::Edit();
        return;
    }
    // The lock comes before the edit state, so a lock conflict refuses the edit before anything
    // changes. If the base Edit then fails, the lock is given back.
    TakeLock();
    try {
        TVhCustomDataSet::Edit();
    } catch (...) {
        ReleaseLock();
        throw;
    }
}

void TVhMSDataSet::Post() {
    // Taken before posting because a successful post leaves the edit state. An insert never took a
    // lock, so nothing is released for it.
    const bool wasEditing = State() == TVhDataSetState::Edit;
    try {
        TVhCustomDataSet::Post();
    } catch (...) {
        // A post that failed leaves the data set editing, with its lock.
        if (wasEditing && State() != TVhDataSetState::Edit)
            ReleaseLock();
        throw;
    }
    if (wasEditing)
        ReleaseLock();
}

void TVhMSDataSet::Cancel() {
    // Same pattern as Post: the lock goes only when the edit actually ended.
    const bool wasEditing = State() == TVhDataSetState::Edit;
    try {
        TVhCustomDataSet::Cancel();
    } catch (...) {
        if (wasEditing && State() != TVhDataSetState::Edit)
            ReleaseLock();
        throw;
    }
    if (wasEditing)
        ReleaseLock();
}

void TVhMSDataSet::Delete() {
    // Inserts and closed, empty or read-only sets are deleted, or refused, without a lock.
    if (State() == TVhDataSetState::Insert || !Active() || IsEmpty() || !CanModify()) {
        TVhCustomDataSet::Delete();
        return;
    }
    // While editing, the edit's lock covers the delete.
    const bool editing = State() == TVhDataSetState::Edit;
    if (!editing)
        TakeLock();
    try {
        TVhCustomDataSet::Delete();
    } catch (...) {
        // On failure the lock is kept only when the delete began while editing and the set is
        // still editing. A lock taken just for this delete is released.
        if (!(editing && State() == TVhDataSetState::Edit))
            ReleaseLock();
        throw;
    }
    // After a successful delete the lock goes, whether it was taken here or by the edit.
    ReleaseLock();
}

void TVhMSDataSet::Close() {
    TVhCustomDataSet::Close();
    // Released after the close, so a lock held by an unfinished edit is given back as well.
    ReleaseLock();
}

bool TVhMSDataSet::IsLocked() {
    // The probe tries Edit, which takes the lock, and treats any exception as locked, not only a
    // lock conflict. On success Cancel gives the lock back. A set already editing or inserting
    // reports true.
    if (!FRecordLocksMake || !Active() || IsEmpty())
        return false;
    if (State() == TVhDataSetState::Edit || State() == TVhDataSetState::Insert)
        return true;
    try {
        Edit();
    } catch (...) {
        return true;
    }
    if (State() == TVhDataSetState::Edit)
        Cancel();
    return false;
}

// ===========================================================================
// Queries

TVhCustomMSQuery::TVhCustomMSQuery(QObject* owner) : TVhMSDataSet(owner) {}

TVhCustomMSQuery::~TVhCustomMSQuery() = default;

void TVhCustomMSQuery::SetSQL(const QStringList& lines) {
    // Parameter names are rebuilt from the new text. Macros are rebuilt in text order, and a macro
    // whose name matches an existing one (any case) is moved over with its Value and Active.
    // Macros no longer named are dropped. Entries already moved are null, hence the m check, so a
    // name found twice gets a fresh macro the second time.
    StatementChanged();
    FSQL = lines;
    FIndexHint.clear();
    const QString text = SQLText();
    Params().SetNames(SqlParamNames(text));
    std::vector<std::unique_ptr<TVhMacro>> macros;
    for (const QString& name : SqlMacroNames(text)) {
        auto it = std::find_if(FMacros.begin(), FMacros.end(), [&](const std::unique_ptr<TVhMacro>& m) {
            return m && m->Name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (it != FMacros.end()) {
            macros.push_back(std::move(*it));
        } else {
            macros.push_back(std::make_unique<TVhMacro>());
            macros.back()->Name = name;
        }
    }
    FMacros = std::move(macros);
}

void TVhCustomMSQuery::SetSQLText(const QString& text) {
    SetSQL(text.split(QLatin1Char('\n')));
}

TVhMacro* TVhCustomMSQuery::FindMacro(const QString& name) const {
    // A leading '&' is dropped before the case-insensitive comparison.
    QString n = name;
    if (n.startsWith(QLatin1Char('&')))
        n = n.mid(1);
    for (const auto& m : FMacros)
        if (m->Name.compare(n, Qt::CaseInsensitive) == 0)
            return m.get();
    return nullptr;
}

TVhMacro& TVhCustomMSQuery::MacroByName(const QString& name) const {
    if (TVhMacro* m = FindMacro(name))
        return *m;
    // DatabaseError raises, so nothing is returned here.
    DatabaseError(QStringLiteral("Macro '%1' not found.").arg(name));
}

QString TVhCustomMSQuery::FinalSQL() const {
    const QString text = SQLText();
    if (FMacros.empty())
        return text;
    QHash<QString, QString> values;
    // Keys are upper case. An inactive macro expands to an empty string.
    for (const auto& m : FMacros)
        values.insert(m->Name.toUpper(), m->Active ? m->Value : QString());
    return SqlExpandMacros(text, values);
}

void TVhCustomMSQuery::SetIndexHint(const QString& index) {
    if (index == FIndexHint)
        return;
    StatementChanged();
    FIndexHint = index;
}

QString TVhCustomMSQuery::RunSQL() const {
    const QString sql = FinalSQL();
    // The hint is added only when the statement runs, so FinalSQL and GetOrderBy never see it.
    return FIndexHint.isEmpty() ? sql : SqlAddIndexHint(sql, FIndexHint);
}

QSqlQuery TVhCustomMSQuery::ExecuteSelect(TVhConnection& connection, const QString& statement,
                                          const QVariantMap& params) {
    // The hint is applied only when the statement is the query's own final SQL. Any other
    // statement passes through unchanged.
    const bool opening = !FIndexHint.isEmpty() && statement == FinalSQL();
    return TVhMSDataSet::ExecuteSelect(connection, opening ? RunSQL() : statement, params);
}

QString TVhCustomMSQuery::GetOrderBy() const {
    // Read from the text before macros are expanded.
    return SqlGetOrderBy(SQLText());
}

void TVhCustomMSQuery::SetOrderBy(const QString& orderBy) {
    // Goes through SetSQL, so parameters and macros are derived again and the statement counts as
    // changed.
    SetSQL(SqlSetOrderBy(FSQL, orderBy));
}

void TVhCustomMSQuery::AddWhere(const QString& condition) {
    SetSQL(SqlAddWhere(FSQL, condition));
}

void TVhCustomMSQuery::ExecSQL() {
    // Stays -1 when execution raises.
    FRowsAffected = -1;
    if (Params().Count() > 0) {
        QSqlQuery q = ExecStatement(FinalSQL(), Params().ValueMap());
        FRowsAffected = q.numRowsAffected();
        return;
    }
    // Without parameters the statement runs unprepared, so it may be DDL.
    TVhConnection& c = RawConnection();
    try {
        QSqlQuery q = VhExecDirect(c, FinalSQL());
        FRowsAffected = q.numRowsAffected();
    } catch (const EDatabaseError& e) {
        RaiseWithName(e);
    }
}

TVhMSQuery::TVhMSQuery(QObject* owner) : TVhCustomMSQuery(owner) {}

void TVhMSQuery::Loaded() {
    // Raises at load when any index property or the table name is set, or when index definitions
    // are not auto-loaded.
    if (!FIndexDefs.isEmpty() || !FAutoLoadIndexDefs || !FIndexName.isEmpty() || !FTableName.isEmpty())
        throw Exception(
            QStringLiteral("TVhMSQuery '%1' must be converted to TVhMSSearchQuery").arg(objectName()));
}

// ===========================================================================
// Tables

TVhMSTable::TVhMSTable(QObject* owner) : TVhMSDataSet(owner) {}

void TVhMSTable::SetTableName(const QString& name) {
    if (name == FTableName)
        return;
    StatementChanged();
    FTableName = name;
}

void TVhMSTable::SetOrderFields(const QString& fields) {
    if (fields == FOrderFields)
        return;
    // An open table is reopened so the new order takes effect. An unchanged value does nothing.
    const bool wasActive = Active();
    StatementChanged();
    FOrderFields = fields;
    if (wasActive)
        Open();
}

void TVhMSTable::CheckCanOpen() const {
    if (FTableName.trimmed().isEmpty())
        DatabaseError(QStringLiteral("No table name."));
}

QString TVhMSTable::SelectStatement() const {
    QString table = FTableName.trimmed();
    // Only a bare name is bracketed under QuoteNames. For example, Users becomes [Users], while
    // dbo.Users or [Users] is used as given.
    const bool simple = !table.contains(QLatin1Char('.')) && !table.contains(QLatin1Char('[')) &&
                        !table.contains(QLatin1Char('"')) && !table.contains(QLatin1Char(' '));
    if (simple && Options().QuoteNames)
        table = QLatin1Char('[') + table + QLatin1Char(']');
    QString sql = QStringLiteral("SELECT * FROM ") + table;
    if (!FOrderFields.trimmed().isEmpty())
        sql += QStringLiteral(" ORDER BY ") + FOrderFields.trimmed();
    return sql;
}

// ===========================================================================
// Stored procedures

namespace {
QString procKey(TVhBackend backend, const QString& name) {
    // For example, "dbo.[my_proc];1" is cut at ';', then after the last '.', then loses its
    // brackets, giving "MY_PROC". Every spelling of one routine on one back end shares a key.
    return QString::number(int(backend)) + QLatin1Char('|') + NormalizeStoredProcName(name);
}

// The routes, starting with the program's own server routines for the back
// ends that lack the suite's (VhLocalRoutines.h).
QHash<QString, TVhStoredProcImpl>& storedProcs() {
    // Built once, on first use. RegisterVhStoredProc then adds routes to or removes routes from
    // this same map.
    static QHash<QString, TVhStoredProcImpl> map = [] {
        QHash<QString, TVhStoredProcImpl> m;
        for (const TVhStoredProcRoute& r : VhLocalStoredProcRoutes())
            m.insert(procKey(r.backend, r.name), r.impl);
        return m;
    }();
    return map;
}

QSql::ParamType paramType(TVhParamDirection d) {
    switch (d) {
    case TVhParamDirection::Input:
        return QSql::In;
    case TVhParamDirection::Output:
        return QSql::Out;
    case TVhParamDirection::InputOutput:
        return QSql::InOut;
    case TVhParamDirection::Result:
        // Bound as output so the return value can be read back.
        return QSql::Out;
    }
    // Reached only for a value outside the enum.
    return QSql::In;
}
} // namespace

QString NormalizeStoredProcName(const QString& name) {
    QString n = name.trimmed();
    const int semicolon = n.indexOf(QLatin1Char(';'));
    if (semicolon >= 0)
        n = n.left(semicolon);
    const int dot = n.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        n = n.mid(dot + 1);
    n.remove(QLatin1Char('[')).remove(QLatin1Char(']')).remove(QLatin1Char('"'));
    return n.trimmed().toUpper();
}

void RegisterVhStoredProc(TVhBackend backend, const QString& procName, TVhStoredProcImpl impl) {
    // An empty impl removes the route, so calls fall back to the server or to the error.
    if (impl)
        storedProcs().insert(procKey(backend, procName), std::move(impl));
    else
        storedProcs().remove(procKey(backend, procName));
}

TVhStoredProcImpl FindVhStoredProc(TVhBackend backend, const QString& procName) {
    // Yields an empty TVhStoredProcImpl when none is registered.
    return storedProcs().value(procKey(backend, procName));
}

TVhMSStoredProc::TVhMSStoredProc(QObject* owner) : TVhMSDataSet(owner) {}

void TVhMSStoredProc::SetStoredProcName(const QString& name) {
    if (name == FStoredProcName)
        return;
    StatementChanged();
    FStoredProcName = name;
}

QString TVhMSStoredProc::CallText() const {
    // Every non-result parameter becomes an argument, in order. For example, input UserName and
    // output Ok give "{:RETURN_VALUE = CALL proc (:UserName, :Ok)}".
    QString result = QStringLiteral("RETURN_VALUE");
    QStringList args;
    for (int i = 0; i < Params().Count(); ++i) {
        const TVhParam& p = Params().Items(i);
        if (p.Direction() == TVhParamDirection::Result)
            result = p.Name();
        else
            args << QLatin1Char(':') + p.Name();
    }
    return QStringLiteral("{:%1 = CALL %2 (%3)}")
        .arg(result, FStoredProcName, args.join(QStringLiteral(", ")));
}

void TVhMSStoredProc::EnsureResultParam() {
    for (int i = 0; i < Params().Count(); ++i)
        if (Params().Items(i).Direction() == TVhParamDirection::Result)
            return;
    // Makes sure the result name in CallText matches a real parameter, created as an Integer.
    Params().CreateParam(TVhFieldType::Integer, QStringLiteral("RETURN_VALUE"), TVhParamDirection::Result);
}

QSqlQuery TVhMSStoredProc::ExecOnServer(TVhConnection& connection, bool readOutputs) {
    const QString text = CallText();
    QSqlQuery q;
    TVhTranslatedSql t;
    try {
        q = connection.Prepare(text, Params().ValueMap());
        // Translate gives the parameter names in the order of the prepared placeholders, so
        // binding by position gives each placeholder its parameter's value and direction.
        t = connection.Dialect().Translate(text, connection.DatabaseName());
    } catch (const EDatabaseError& e) {
        RaiseWithName(e);
    }
    for (int i = 0; i < t.paramNames.size(); ++i) {
        const TVhParam& p = ParamByName(t.paramNames[i]);
        q.bindValue(i, connection.Dialect().BindValue(p.BindValue()), paramType(p.Direction()));
    }
    if (!q.exec())
        DatabaseError(q.lastError().text());
    // Every non-Input parameter takes its value back from the statement. ExecuteSelect skips this
    // because it wants the rows.
    if (readOutputs) {
        for (int i = 0; i < t.paramNames.size(); ++i) {
            TVhParam& p = ParamByName(t.paramNames[i]);
            if (p.Direction() != TVhParamDirection::Input)
                p.SetValue(q.boundValue(i));
        }
    }
    return q;
}

void TVhMSStoredProc::ExecProc() {
    if (FStoredProcName.trimmed().isEmpty())
        DatabaseError(QStringLiteral("No procedure name."));
    // Added before routing, so program routines also find a result parameter.
    EnsureResultParam();
    TVhConnection& c = RawConnection();
    // A registered routine takes precedence over the server, even when the dialect runs suite
    // routines.
    if (const TVhStoredProcImpl impl = FindVhStoredProc(c.Backend(), FStoredProcName)) {
        try {
            impl(c, Params());
        } catch (const EVhDBLockError&) {
            throw;
        } catch (const EDatabaseError& e) {
            RaiseWithName(e);
        }
        return;
    }
    if (!c.Dialect().RunsSuiteRoutines())
        DatabaseError(QStringLiteral("The routine %1 is not available on %2.")
                          .arg(FStoredProcName, c.Dialect().Name()));
    ExecOnServer(c, true);
}

QSqlQuery TVhMSStoredProc::ExecuteSelect(TVhConnection& connection, const QString&, const QVariantMap&) {
    // Program routines return no rows, so a select is refused when one is registered or the
    // dialect runs no suite routines.
    if (!connection.Dialect().RunsSuiteRoutines() || FindVhStoredProc(connection.Backend(), FStoredProcName))
        DatabaseError(QStringLiteral("The routine %1 returns no rows on %2; use ExecProc.")
                          .arg(FStoredProcName, connection.Dialect().Name()));
    EnsureResultParam();
    return ExecOnServer(connection, false);
}
