// Column discovery of the data sets: which fields a result has, of which
// type and size, and which of them are columns of the table the data set
// updates.  The back end's dialect tells where result columns come from
// where it can (SQLite); elsewhere the driver's columns of the update table
// are read before the statement runs.  The program's schema gives what no
// back end tells (VhSchema.h).

#include "db/VhDataSetPrivate.h"

#include "db/VhBackend.h"
#include "db/VhSQLDatabase.h"
#include "db/VhSchema.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

// Works out, for each column of a query's result, a field name, type, size, display label and
// whether it can be written back to the update table, then builds the data set's field list and
// per-column converters from that. ReadUpdateColumns must run before the statement when the
// dialect gives no column origins, because SetupFields then judges update columns from the cached
// driver column set. SetupFields matches result columns to the parsed select items and confirms
// them against origins or that cache. It takes types from the declared type or the driver and lets
// the schema override both. DestroyDynamicFields undoes what SetupFields built.
struct TVhCustomDataSet::TColumnMeta {
    QString name;
    // Unknown until a declared, driver or schema type is found; a column still Unknown gets an
    // AsIs converter.
    TVhFieldType type = TVhFieldType::Unknown;
    // Only strings carry a size here; 0 means no size is known.
    int size = 0;
    // True only for a column of the update table under its own name; it decides whether the field
    // may be written.
    bool updateColumn = false;
    // Set only from a schema entry whose name matches the column's name.
    QString label;
};

namespace {

// The field type for a column type declared in SQLite ("VARCHAR(40)").
TVhFieldType typeFromDeclared(const QString& declared, int& size) {
    // Example: "varchar(40)" becomes "VARCHAR" with size 40 and returns String; "NUMERIC(10,2)"
    // parses size 10, then loses it and returns Float.
    size = 0;
    QString t = declared.trimmed().toUpper();
    const int open = t.indexOf(QLatin1Char('('));
    if (open >= 0) {
        const int close = t.indexOf(QLatin1Char(')'), open);
        // Without a closing parenthesis the rest of the text is taken.
        const QString inside = t.mid(open + 1, close < 0 ? -1 : close - open - 1);
        // Only the first number counts (the precision of "DECIMAL(10,2)"); text that is not a
        // number gives 0.
        size = inside.section(QLatin1Char(','), 0, 0).trimmed().toInt();
        t = t.left(open).trimmed();
    }
    if (t.isEmpty())
        return TVhFieldType::Unknown;
    if (t.contains(QLatin1String("BOOL")) || t == QLatin1String("BIT"))
        return TVhFieldType::Boolean;
    if (t.contains(QLatin1String("CHAR")))
        return TVhFieldType::String;
    if (t.contains(QLatin1String("TEXT")) || t.contains(QLatin1String("CLOB"))) {
        size = 0;
        return TVhFieldType::Memo;
    }
    // DATE and TIME also match DATETIME and TIMESTAMP.
    if (t.contains(QLatin1String("DATE")) || t.contains(QLatin1String("TIME"))) {
        size = 0;
        return TVhFieldType::DateTime;
    }
    // Only the types returned above this point keep the parsed length; no type matched below
    // carries a size.
    size = 0;
    // BIGINT, SMALLINT and TINYINT all contain INT, so they are tested first; a plain INT test
    // before them would make them all Integer.
    if (t.contains(QLatin1String("BIGINT")))
        return TVhFieldType::BigInt;
    if (t.contains(QLatin1String("SMALLINT")) || t.contains(QLatin1String("TINYINT")))
        return TVhFieldType::SmallInt;
    if (t.contains(QLatin1String("INT")))
        return TVhFieldType::Integer;
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) ||
        t.contains(QLatin1String("DOUB")) || t.contains(QLatin1String("NUMERIC")) ||
        t.contains(QLatin1String("DECIMAL")) || t.contains(QLatin1String("MONEY")))
        return TVhFieldType::Float;
    if (t.contains(QLatin1String("BLOB")) || t.contains(QLatin1String("BINARY")) ||
        t.contains(QLatin1String("IMAGE")) || t.contains(QLatin1String("BYTEA")))
        return TVhFieldType::Blob;
    // An unrecognised declared type sends SetupFields to the driver's description instead.
    return TVhFieldType::Unknown;
}

// The field type for a column as the Qt driver describes it.
TVhFieldType typeFromDriver(const QSqlField& f, int& size) {
    size = 0;
    // Maps the Qt meta type the driver reports; only strings get a size.
    switch (f.metaType().id()) {
    case QMetaType::Bool:
        return TVhFieldType::Boolean;
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return TVhFieldType::SmallInt;
    case QMetaType::Int:
    case QMetaType::UInt:
        return TVhFieldType::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        return TVhFieldType::BigInt;
    case QMetaType::Double:
    case QMetaType::Float:
        return TVhFieldType::Float;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
        return TVhFieldType::DateTime;
    case QMetaType::QByteArray:
        return TVhFieldType::Blob;
    case QMetaType::QString:
        // A length of 0, a negative (unknown) length or one of a million or more is stored as no
        // size.
        size = f.length() > 0 && f.length() < 1000000 ? f.length() : 0;
        return TVhFieldType::String;
    default:
        return TVhFieldType::Unknown;
    }
}

// Maps the schema's column type one to one; a value outside the listed cases gives Unknown.
TVhFieldType fieldTypeOf(TVhColumnType type) {
    switch (type) {
    case TVhColumnType::String:
        return TVhFieldType::String;
    case TVhColumnType::Memo:
        return TVhFieldType::Memo;
    case TVhColumnType::Integer:
        return TVhFieldType::Integer;
    case TVhColumnType::SmallInt:
        return TVhFieldType::SmallInt;
    case TVhColumnType::BigInt:
        return TVhFieldType::BigInt;
    case TVhColumnType::Boolean:
        return TVhFieldType::Boolean;
    case TVhColumnType::DateTime:
        return TVhFieldType::DateTime;
    case TVhColumnType::Float:
        return TVhFieldType::Float;
    case TVhColumnType::Blob:
        return TVhFieldType::Blob;
    }
    return TVhFieldType::Unknown;
}

// The program's schema entry of a column, or nullptr for tables it does not
// define.  It gives what the back ends cannot tell: which integers are
// booleans, the sizes of strings on SQLite, display labels and the spelling
// of names that PostgreSQL reports in lower case.
const TVhColumnDef* schemaColumn(const QString& database, const QString& table, const QString& column) {
    // Empty names never reach the schema.
    if (table.isEmpty() || column.isEmpty())
        return nullptr;
    return TVhSchema::Instance().Column(database, table, column);
}

// The columns of a table as the driver reports them (upper-case names).
QSet<QString> driverTableColumns(TVhConnection& c, const TVhSqlTableRef& ref) {
    QSet<QString> cols;
    // An empty set means no column counts as an update column when SetupFields has no origins.
    if (ref.IsEmpty())
        return cols;
    // The dialect gives the name under which the driver knows the table; an empty name ends the
    // lookup.
    const QString table = c.Dialect().DriverTableName(c, ref.database, ref.name);
    if (table.isEmpty())
        return cols;
    const QSqlRecord rec = c.Database().record(table);
    for (int i = 0; i < rec.count(); ++i)
        cols.insert(rec.fieldName(i).toUpper());
    return cols;
}

} // namespace

// Caches the update table's driver columns for SetupFields and must run before the statement;
// dialects that report column origins need no cache.
void TVhCustomDataSet::ReadUpdateColumns(TVhConnection& c) {
    if (c.Dialect().ReportsColumnOrigins())
        return;
    // The key changes when the connection reconnects or the update table changes, e.g.
    // "3|CUSTOMER" after a third connect; only then is the driver asked again.
    const QString key = QStringLiteral("%1|%2").arg(FConnection->ConnectCount()).arg(FUpdateTable.reference);
    if (key != FUpdateColumnsKey) {
        FUpdateColumnsCache = driverTableColumns(c, FUpdateTable);
        FUpdateColumnsKey = key;
    }
}

// Builds the fields of a freshly executed query: every result column ends with exactly one field,
// declared or dynamic, and the declared non-data fields get slots after the result columns.
void TVhCustomDataSet::SetupFields(QSqlQuery& query, TVhConnection& connection, const QString& statement) {
    const QSqlRecord rec = query.record();
    const int n = rec.count();
    const QList<TVhSqlSelectItem> items = SqlSelectItems(statement);
    bool hasStar = false;
    for (const TVhSqlSelectItem& it : items)
        if (it.kind == TVhSqlSelectItem::Star)
            hasStar = true;
    // Select items pair with result columns by position only when there is no star and the counts
    // agree, e.g. "SELECT A, B AS X" with two result columns; otherwise items are found by output
    // name.
    const bool positional = !hasStar && items.size() == n;
    const TVhSqlTableRef& upd = FUpdateTable;
    // An unqualified item, or one qualified by the update table's alias or name, counts as coming
    // from the update table.
    auto isUpdQualifier = [&](const QString& q) {
        return q.isEmpty() || q.compare(upd.Qualifier(), Qt::CaseInsensitive) == 0 ||
               q.compare(upd.name, Qt::CaseInsensitive) == 0;
    };
    // A star of the update table ("T.*" or a bare "*") lets result columns that match no item
    // count as its columns, subject to the checks below.
    bool starOfUpdateTable = false;
    for (const TVhSqlSelectItem& it : items)
        if (it.kind == TVhSqlSelectItem::Star && isUpdQualifier(it.qualifier))
            starOfUpdateTable = true;

    // A named database is upper-cased for the schema lookup; otherwise the connection's database
    // is used.
    const QString updDatabase = upd.database.isEmpty() ? connection.DatabaseName() : upd.database.toUpper();
    // Where each result column comes from, where the back end tells it; else
    // the columns of the update table, read before the statement ran.
    QList<TVhColumnOrigin> origins;
    // Origins are used only if the dialect gives exactly one per result column.
    const bool hasOrigins =
        connection.Dialect().ColumnOrigins(query, connection.DatabaseName(), origins) && origins.size() == n;
    QSet<QString> updCols;
    // Without origins the check falls back to the columns cached by ReadUpdateColumns.
    if (!hasOrigins)
        updCols = FUpdateColumnsCache;

    std::vector<TColumnMeta> meta(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        TColumnMeta& m = meta[size_t(i)];
        const QString driverName = rec.fieldName(i);
        const TVhSqlSelectItem* item = nullptr;
        if (positional) {
            item = &items[i];
        } else {
            // Star items have no output name, so they are skipped; the first item whose output
            // name matches the driver's name wins.
            for (const TVhSqlSelectItem& it : items)
                if (it.kind != TVhSqlSelectItem::Star &&
                    it.outputName.compare(driverName, Qt::CaseInsensitive) == 0) {
                    item = &it;
                    break;
                }
        }
        // The select item's spelling is preferred to the driver's, which may differ in case; a
        // column with neither gets COLUMN1, COLUMN2 and so on by position.
        m.name = item && !item->outputName.isEmpty() ? item->outputName : driverName;
        if (m.name.isEmpty())
            m.name = QStringLiteral("COLUMN%1").arg(i + 1);

        // Is it a column of the update table, under its own name?
        bool fromUpd = false;
        if (!upd.IsEmpty()) {
            // An aliased column ("NAME AS N") or an expression never counts, as its output name
            // differs from its column name.
            if (item)
                fromUpd = item->kind == TVhSqlSelectItem::Column &&
                          item->column.compare(m.name, Qt::CaseInsensitive) == 0 &&
                          isUpdQualifier(item->qualifier);
            else
                fromUpd = starOfUpdateTable;
        }
        QString originTable;
        QString originColumn;
        QString originDatabase;
        if (hasOrigins) {
            const TVhColumnOrigin& origin = origins[i];
            originTable = origin.table;
            originColumn = origin.column;
            originDatabase = origin.database;
            // Origins can only narrow the guess from the statement: table and column must both
            // match the update table and the field name.
            fromUpd = fromUpd && originTable.compare(upd.name, Qt::CaseInsensitive) == 0 &&
                      originColumn.compare(m.name, Qt::CaseInsensitive) == 0;
            // For columns matched through a star, the origin's spelling of the name is taken when
            // it differs only in case.
            if (!item && !originColumn.isEmpty() && originColumn.compare(m.name, Qt::CaseInsensitive) == 0)
                m.name = originColumn;
        } else {
            // The cache holds upper-case names, hence the upper-casing.
            fromUpd = fromUpd && updCols.contains(m.name.toUpper());
        }
        m.updateColumn = fromUpd;

        // Type and size: the declared type (where the back end tells it),
        // else the driver's.
        int size = 0;
        TVhFieldType type = TVhFieldType::Unknown;
        // The declared type wins; the driver's description is used when there is none or it is not
        // recognised.
        if (hasOrigins && !origins[i].declaredType.isEmpty())
            type = typeFromDeclared(origins[i].declaredType, size);
        if (type == TVhFieldType::Unknown)
            type = typeFromDriver(rec.field(i), size);
        m.type = type;
        m.size = size;

        const TVhColumnDef* def = nullptr;
        // Update columns are looked up under the update table, other columns under their origin if
        // they have one.
        if (m.updateColumn)
            def = schemaColumn(updDatabase, upd.name, m.name);
        else if (!originTable.isEmpty())
            def = schemaColumn(originDatabase, originTable, originColumn);
        if (def) {
            // The schema entry overrides type and size, e.g. an integer column it defines as
            // Boolean; only String keeps a size.
            m.type = fieldTypeOf(def->type);
            m.size = def->type == TVhColumnType::String ? def->size : 0;
            // Name and label come from the schema only when the field is not aliased to another
            // name.
            if (m.name.compare(def->name, Qt::CaseInsensitive) == 0) {
                m.name = def->name;
                m.label = def->displayLabel;
            }
        }
    }

    // Fields: declared data fields first when there are any, else the columns in order.
    FFields.clear();
    FFieldIndex.clear();
    FDynamic.clear();
    // byColumn holds the field of each result column; a column already taken is not matched again,
    // so two declared fields of one name take two columns.
    std::vector<TVhField*> byColumn(static_cast<size_t>(n), nullptr);
    bool anyDeclaredData = false;
    // Each declared data field claims the first free result column of its name, compared
    // case-insensitively.
    for (const auto& f : FDeclared) {
        if (f->FKind != TVhFieldKind::Data)
            continue;
        anyDeclaredData = true;
        int col = -1;
        for (int i = 0; i < n; ++i)
            if (!byColumn[size_t(i)] &&
                meta[size_t(i)].name.compare(f->FFieldName, Qt::CaseInsensitive) == 0) {
                col = i;
                break;
            }
        // A declared data field with no result column of its name is a database error.
        if (col < 0)
            DatabaseError(QStringLiteral("Field '%1' not found.").arg(f->FFieldName));
        byColumn[size_t(col)] = f.get();
        f->FColumn = col;
        f->FUpdateColumn = meta[size_t(col)].updateColumn;
    }
    // Registers a field under its upper-cased name; a second field of the same name, e.g. ID from
    // a joined table, is renamed ID_1 (or ID_2 if ID_1 is taken) and can no longer be written.
    auto addField = [&](TVhField* f) {
        QString key = f->FFieldName.toUpper();
        if (FFieldIndex.contains(key)) {
            // A second column of the same name (a join): NAME_1, NAME_2, ...
            int k = 1;
            while (FFieldIndex.contains(key + QStringLiteral("_%1").arg(k)))
                ++k;
            f->FFieldName += QStringLiteral("_%1").arg(k);
            f->FUpdateColumn = false;
            key = f->FFieldName.toUpper();
        }
        f->FIndex = int(FFields.size());
        FFields.push_back(f);
        FFieldIndex.insert(key, f);
    };
    // Creates a field for a result column that no declared field claimed; the data set owns it
    // through FDynamic.
    auto makeDynamic = [&](int col) {
        const TColumnMeta& m = meta[size_t(col)];
        auto f = std::unique_ptr<TVhField>(new TVhField(this, m.name, m.type, m.size, TVhFieldKind::Data));
        f->FColumn = col;
        f->FUpdateColumn = m.updateColumn;
        f->FDisplayLabel = m.label;
        byColumn[size_t(col)] = f.get();
        TVhField* raw = f.get();
        FDynamic.push_back(std::move(f));
        return raw;
    };
    int calc = 0;
    // With declared data fields the declared order is kept and unclaimed result columns follow;
    // otherwise result columns come first and the declared non-data fields after. Non-data fields
    // take slots after the n result columns: with 5 result columns, two calculated fields take
    // slots 5 and 6 and FColumns becomes 7.
    if (anyDeclaredData) {
        for (const auto& f : FDeclared) {
            if (f->FKind != TVhFieldKind::Data)
                f->FColumn = n + calc++;
            addField(f.get());
        }
        for (int i = 0; i < n; ++i)
            if (!byColumn[size_t(i)])
                addField(makeDynamic(i));
    } else {
        for (int i = 0; i < n; ++i)
            addField(makeDynamic(i));
        for (const auto& f : FDeclared) {
            f->FColumn = n + calc++;
            addField(f.get());
        }
    }
    FDataColumns = n;
    FCalcFieldCount = calc;
    FColumns = n + calc;

    // Every result column has a field here, since each one was either claimed or given a dynamic
    // field.
    FConverters.assign(size_t(n), TConverter());
    for (int i = 0; i < n; ++i) {
        TVhField* f = byColumn[size_t(i)];
        TConverter& cv = FConverters[size_t(i)];
        // Fields outside the update table become read-only, renamed duplicates included.
        f->FAutoReadOnly = !f->FUpdateColumn;
        switch (f->FDataType) {
        case TVhFieldType::String:
            cv.kind = TConverter::String;
            cv.trim = FOptions.TrimVarChar;
            break;
        case TVhFieldType::Memo:
            cv.kind = TConverter::Text;
            break;
        case TVhFieldType::Integer:
        case TVhFieldType::SmallInt:
            cv.kind = TConverter::Integer;
            break;
        case TVhFieldType::BigInt:
            cv.kind = TConverter::BigInt;
            break;
        case TVhFieldType::Boolean:
            cv.kind = TConverter::Boolean;
            break;
        case TVhFieldType::DateTime:
            cv.kind = TConverter::DateTime;
            break;
        case TVhFieldType::Float:
            cv.kind = TConverter::Float;
            break;
        case TVhFieldType::Blob:
            cv.kind = TConverter::Bytes;
            break;
        case TVhFieldType::Unknown:
            cv.kind = TConverter::AsIs;
            break;
        }
    }
    // The record key is a data field named UNIQUEKEY; a calculated field of that name is ignored,
    // and without a key re-reading, updates and deletes refuse to run.
    FUniqueKeyField = FindField(QStringLiteral("UNIQUEKEY"));
    if (FUniqueKeyField && FUniqueKeyField->FKind != TVhFieldKind::Data)
        FUniqueKeyField = nullptr;
}

// Drops the dynamic fields and lookup tables; declared fields stay but lose their column, so the
// next SetupFields assigns columns afresh.
void TVhCustomDataSet::DestroyDynamicFields() {
    FFields.clear();
    FFieldIndex.clear();
    FDynamic.clear();
    FConverters.clear();
    FUniqueKeyField = nullptr;
    FDataColumns = FColumns = FCalcFieldCount = 0;
    for (const auto& f : FDeclared)
        f->FColumn = -1;
}
