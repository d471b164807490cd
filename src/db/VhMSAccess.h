#pragma once
// The program's query, table and stored-procedure components.
//
// All three add the same things to the data sets of VhDataSet.h:
//   - record locks: entering edit mode takes the lock of the current record
//     (VhRecordLock.h), post or cancel of the edit and closing release it; a
//     delete holds the lock for the duration of the delete.  Inserting takes
//     no lock.  RecordLocksMake (also readable and writable as
//     RecordLocksCheck) switches this off.
//   - defaults: TrimVarChar and QuoteNames on; the current record is re-read
//     before it enters edit mode (RefreshOptions {roBeforeEdit}).
//
// TVhMSQuery keeps its statement as lines of text with :parameters and
// &macros.  TVhMSTable reads a whole table, optionally ordered.
// TVhMSStoredProc calls a server routine; a back end without such routines
// can route the call to an implementation in C++ (RegisterVhStoredProc).

#include "db/VhDataSet.h"
#include "db/VhDialect.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TVhConnection;

// The data-set options of the program's components (both on).
struct TVhMSDataSetOptions : TVhDataSetOptions {
    TVhMSDataSetOptions() {
        TrimVarChar = true;
        QuoteNames = true;
    }
};

// The common part of the three components: record locks and defaults.
class TVhMSDataSet : public TVhCustomDataSet {
    Q_OBJECT
    Q_PROPERTY(QString VhVersion READ VhVersion)
    Q_PROPERTY(bool RecordLocksMake READ RecordLocksMake WRITE SetRecordLocksMake)
    Q_PROPERTY(bool RecordLocksCheck READ RecordLocksCheck WRITE SetRecordLocksCheck)

public:
    explicit TVhMSDataSet(QObject* owner = nullptr);
    ~TVhMSDataSet() override;

    QString VhVersion() const { return QStringLiteral("2.1"); }

    bool RecordLocksMake() const { return FRecordLocksMake; }
    void SetRecordLocksMake(bool make) { FRecordLocksMake = make; }
    // The same setting under a second name.
    bool RecordLocksCheck() const { return FRecordLocksMake; }
    void SetRecordLocksCheck(bool check) { FRecordLocksMake = check; }

    // Whether the current record is locked: true while this data set edits or
    // inserts it; otherwise it tries to enter edit mode (which takes the lock
    // and re-reads the record) and cancels again - any error means locked.
    // False when locks are off, the data set is closed or has no record.
    bool IsLocked();
    // The name of the lock this data set holds, empty when it holds none.
    QString LockTableName() const { return FLockTableName; }

    void Edit() override;
    void Post() override;
    void Cancel() override;
    void Delete() override;
    void Close() override;

protected:
    // Takes the lock of the current record (when RecordLocksMake is set and
    // the data set has a connection and a UNIQUEKEY field).  Raises
    // EVhDBLockError when another session holds it.
    void TakeLock();
    // Releases the lock held; never raises.
    void ReleaseLock() noexcept;

private:
    bool FRecordLocksMake = true;
    QString FLockTableName;
    quint64 FLockConnectCount = 0;
};

// A named piece of statement text written as &Name.
struct TVhMacro {
    QString Name;
    QString Value;
    bool Active = true;
};

class TVhCustomMSQuery : public TVhMSDataSet {
    Q_OBJECT

public:
    explicit TVhCustomMSQuery(QObject* owner = nullptr);
    ~TVhCustomMSQuery() override;

    // The statement as lines.  Setting it closes the data set and reads the
    // parameters and macros from it (keeping the values of those of the same
    // name).
    const QStringList& SQL() const { return FSQL; }
    void SetSQL(const QStringList& lines);
    QString SQLText() const { return FSQL.join(QLatin1Char('\n')); }
    void SetSQLText(const QString& text);

    int MacroCount() const { return int(FMacros.size()); }
    TVhMacro& Macros(int i) const { return *FMacros[size_t(i)]; }
    TVhMacro* FindMacro(const QString& name) const;
    // Raises EDatabaseError "<name>: Macro 'X' not found." for a missing name.
    TVhMacro& MacroByName(const QString& name) const;
    // The statement with the macros replaced.
    QString FinalSQL() const;
    // The index the back end reads the statement's table by, for a back end
    // whose planner does not weigh a row limit (TVhDialect::TakesIndexHints);
    // empty: the planner chooses.  It is not part of SQL(): the statement
    // text stays as it is, and a new statement (SetSQL, SetOrderBy, AddWhere)
    // drops the hint.  Setting another hint closes the data set.
    const QString& IndexHint() const { return FIndexHint; }
    void SetIndexHint(const QString& index);
    // The statement that opens the data set: FinalSQL with the index hint in
    // the program's form (WITH (INDEX([name])) after the table,
    // SqlAddIndexHint).
    QString RunSQL() const;

    // The ORDER BY list of the statement; setting it rewrites the clause (an
    // empty list removes it) and closes the data set.
    QString GetOrderBy() const;
    void SetOrderBy(const QString& orderBy);
    // Adds a condition to the WHERE clause (" AND (cond)", or a new WHERE
    // clause) and closes the data set.
    void AddWhere(const QString& condition);

    // Runs the statement without reading rows (INSERT, UPDATE, DELETE, DDL).
    void ExecSQL();
    int RowsAffected() const { return FRowsAffected; }

protected:
    QString SelectStatement() const override { return FinalSQL(); }
    // Opening and refreshing run RunSQL; statements made from the select
    // (re-reading one record) go without the hint.
    QSqlQuery ExecuteSelect(TVhConnection& connection, const QString& statement,
                            const QVariantMap& params) override;

private:
    QStringList FSQL;
    QString FIndexHint;
    std::vector<std::unique_ptr<TVhMacro>> FMacros;
    int FRowsAffected = -1;
};

// An index definition of an old stored query definition.
struct TVhDataSetIndexDef {
    QString Name;
    QString Fields;
};

class TVhMSQuery : public TVhCustomMSQuery {
    Q_OBJECT
    Q_PROPERTY(QString IndexName READ IndexName WRITE SetIndexName)
    Q_PROPERTY(QString TableName READ TableName WRITE SetTableName)
    Q_PROPERTY(bool AutoLoadIndexDefs READ AutoLoadIndexDefs WRITE SetAutoLoadIndexDefs)

public:
    explicit TVhMSQuery(QObject* owner = nullptr);

    // Kept only so that old definitions that used them can be rejected by Loaded().
    QString IndexName() const { return FIndexName; }
    void SetIndexName(const QString& name) { FIndexName = name; }
    QList<TVhDataSetIndexDef>& IndexDefs() { return FIndexDefs; }
    QString TableName() const { return FTableName; }
    void SetTableName(const QString& name) { FTableName = name; }
    bool AutoLoadIndexDefs() const { return FAutoLoadIndexDefs; }
    void SetAutoLoadIndexDefs(bool value) { FAutoLoadIndexDefs = value; }

    // Called by the owner after it has set the query up.  Raises Exception
    // "TVhMSQuery '<name>' must be converted to TVhMSSearchQuery" when index
    // definitions, IndexName or TableName are set or AutoLoadIndexDefs is off.
    void Loaded();

private:
    QString FIndexName;
    QList<TVhDataSetIndexDef> FIndexDefs;
    QString FTableName;
    bool FAutoLoadIndexDefs = true;
};

class TVhMSTable : public TVhMSDataSet {
    Q_OBJECT
    Q_PROPERTY(QString TableName READ TableName WRITE SetTableName)
    Q_PROPERTY(QString OrderFields READ OrderFields WRITE SetOrderFields)

public:
    explicit TVhMSTable(QObject* owner = nullptr);

    QString TableName() const { return FTableName; }
    // Closes the data set.
    void SetTableName(const QString& name);
    // The ORDER BY list the rows come in (as written: "CODE", "GroupID, Priority").
    QString OrderFields() const { return FOrderFields; }
    // An open table is opened again in the new order.
    void SetOrderFields(const QString& fields);

protected:
    QString SelectStatement() const override;
    void CheckCanOpen() const override;

private:
    QString FTableName;
    QString FOrderFields;
};

// A C++ implementation of a server routine: reads the input parameters and
// sets the output and result parameters.
using TVhStoredProcImpl = std::function<void(TVhConnection& connection, TVhParams& params)>;

// The routine name without owner, brackets and procedure number, upper case
// ("dbo.vhsp_GetNextNumber;1" -> "VHSP_GETNEXTNUMBER").
QString NormalizeStoredProcName(const QString& name);
// Routes calls of a routine on a back end to an implementation (an empty
// function removes the route).
void RegisterVhStoredProc(TVhBackend backend, const QString& procName, TVhStoredProcImpl impl);
// The implementation of a routine on a back end, or an empty function.
TVhStoredProcImpl FindVhStoredProc(TVhBackend backend, const QString& procName);

class TVhMSStoredProc : public TVhMSDataSet {
    Q_OBJECT
    Q_PROPERTY(QString StoredProcName READ StoredProcName WRITE SetStoredProcName)

public:
    explicit TVhMSStoredProc(QObject* owner = nullptr);

    QString StoredProcName() const { return FStoredProcName; }
    void SetStoredProcName(const QString& name);

    // The call text: "{:RETURN_VALUE = CALL <name> (:P1, :P2)}".
    QString CallText() const;
    // Runs the routine: through its C++ implementation when the back end has
    // one, else on the server.  Afterwards the output and result parameters
    // hold their values.  A RETURN_VALUE result parameter is added when the
    // list has none.
    void ExecProc();

protected:
    QString SelectStatement() const override { return CallText(); }
    TVhSqlTableRef ResolveUpdateTable() const override { return TVhSqlTableRef(); }
    QSqlQuery ExecuteSelect(TVhConnection& connection, const QString& statement,
                            const QVariantMap& params) override;

private:
    void EnsureResultParam();
    QSqlQuery ExecOnServer(TVhConnection& connection, bool readOutputs);

    QString FStoredProcName;
};
