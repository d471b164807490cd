// The filter lists of utFilter.h (TBaseFilterList, TFilterList) and the
// statement lines a filter writes into; the filters themselves are in
// utFilter.cpp.

#include "logic/search/utFilter.h"

#include "db/VhBackend.h"
#include "db/VhDialect.h"
#include "db/VhMSAccess.h"
#include "db/VhSQLDatabase.h"
#include "db/VhSqlText.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

QString Quoted(const QString& s) {
    return QLatin1Char('"') + s + QLatin1Char('"');
}

} // namespace

// ---------------------------------------------------------------------------
// TBaseFilterList

TBaseFilterList::TBaseFilterList() = default;

TBaseFilterList::~TBaseFilterList() = default;

// The list keeps ownership, so the returned pointer is valid only while the filter stays in the
// list; a bad index throws rather than giving null.
TFilter* TBaseFilterList::GetItem(int Index) const {
    if (Index < 0 || Index >= Count())
        throw Exception(QStringLiteral("Filter list index out of bounds (%1).").arg(Index));
    return FItems[size_t(Index)].get();
}

void TBaseFilterList::SetItem(int Index, TFilter* Value) {
    if (Index < 0 || Index >= Count())
        throw Exception(QStringLiteral("Filter list index out of bounds (%1).").arg(Index));
    if (!Value)
        throw Exception(QStringLiteral("A filter list holds no empty items."));
    FItems[size_t(Index)].reset(Value);
}

// Takes ownership and returns the new last index, e.g. 3 when three filters were already held.
int TBaseFilterList::Add(TFilter* AFilter) {
    if (!AFilter)
        throw Exception(QStringLiteral("A filter list holds no empty items."));
    FItems.emplace_back(AFilter);
    return Count() - 1;
}

// Compares pointers, not contents, and returns the first position when a pointer occurs twice, or
// -1 when absent.
int TBaseFilterList::IndexOf(const TFilter* AFilter) const {
    for (int i = 0; i < Count(); ++i)
        if (FItems[size_t(i)].get() == AFilter)
            return i;
    return -1;
}

// Index may equal Count() to append; ownership passes to the list only after both checks, so when
// one throws the caller still owns AFilter.
void TBaseFilterList::Insert(int Index, TFilter* AFilter) {
    if (Index < 0 || Index > Count())
        throw Exception(QStringLiteral("Filter list index out of bounds (%1).").arg(Index));
    if (!AFilter)
        throw Exception(QStringLiteral("A filter list holds no empty items."));
    FItems.insert(FItems.begin() + Index, std::unique_ptr<TFilter>(AFilter));
}

// Erasing deletes the filter, so the caller's pointer is dangling afterwards; returns the former
// index, or -1 with the list unchanged.
int TBaseFilterList::Remove(TFilter* AFilter) {
    const int i = IndexOf(AFilter);
    if (i >= 0)
        FItems.erase(FItems.begin() + i);
    return i;
}

// The first match wins, compared without regard to case; SetStateStr resolves saved entries
// through it.
TFilter* TBaseFilterList::FindByFieldName(const QString& sFieldName) const {
    for (const auto& f : FItems)
        if (f->FieldName().compare(sFieldName, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

// Enabled filters with a non-empty condition are joined in list order, a parenthesis opening at
// each change of GroupIndex and closing before the next group's joiner: A (group 1), B (group 1,
// fcOr), C (group 2) give "(a OR b) AND (c)". The start value -9999 makes the first contributing
// filter open a group.
QString TBaseFilterList::FilterStr(const TVhDialect& Dialect) const {
    QString r;
    int previousGroup = -9999;
    for (int i = 0; i < Count(); ++i) {
        const TFilter* f = FItems[size_t(i)].get();
        if (!f->Enabled())
            continue;
        const QString s = f->FilterStr(Dialect);
        if (s.isEmpty())
            continue;
        QString open;
        QString close;
        if (f->GroupIndex() != previousGroup) {
            open = QStringLiteral("(");
            if (!r.isEmpty())
                close = QStringLiteral(")");
        }
        QString joiner;
        if (!r.isEmpty()) {
            // The first item's own conjunction is never used as a joiner, so fcOr there turns the
            // join with the item at position 1 into OR; this looks at positions, not at which
            // filters contributed.
            const bool orJoin = f->Conjunction() == fcOr || (i == 1 && FItems[0]->Conjunction() == fcOr);
            joiner = orJoin ? QStringLiteral(" OR ") : QStringLiteral(" AND ");
        }
        r += close + joiner + open + s;
        previousGroup = f->GroupIndex();
    }
    // Closes the last group; an empty result stays empty so TFilterList can put its whole-data-set
    // condition in its place.
    if (!r.isEmpty())
        r += QLatin1Char(')');
    return r;
}

// Each entry is start marker, field name, separator, the filter's own state, end marker; a name
// containing any marker could not be split again by SetStateStr, so it throws. Filters without a
// condition are left out, and SetStateStr's reset clears those of type ftFilter.
QString TBaseFilterList::StateStr() const {
    QString out;
    for (const auto& f : FItems) {
        if (!f->Enabled() || !f->HasCondition())
            continue;
        const QString& name = f->FieldName();
        if (name.contains(FilterStateEntryStart) || name.contains(FilterStateEntryEnd) ||
            name.contains(FilterStateSeparator))
            throw EConvertError(QStringLiteral("The filter name %1 holds control characters that a saved "
                                               "search cannot keep.")
                                    .arg(Quoted(name)));
        out += FilterStateEntryStart + name + FilterStateSeparator + f->StateStr() + FilterStateEntryEnd;
    }
    return out;
}

// Validates every entry (separator, known filter, state accepted by CheckStateStr) before changing
// anything, so an invalid string throws and leaves the current search untouched.
void TBaseFilterList::SetStateStr(const QString& Value) {
    struct TEntry {
        TFilter* Filter;
        QString State;
    };
    // Everything is checked before anything is applied.
    QList<TEntry> entries;
    for (const QString& entry : SplitFilterListState(Value)) {
        // Split at the first separator only: a filter's state may contain the separator, its name
        // may not.
        const int sep = entry.indexOf(FilterStateSeparator);
        if (sep < 0)
            throw EConvertError(
                QStringLiteral("The search state is not valid: the entry %1 has no filter state.")
                    .arg(Quoted(entry)));
        const QString name = entry.left(sep);
        TFilter* f = FindByFieldName(name);
        if (!f)
            throw EConvertError(
                QStringLiteral("The search state is not valid: it names the filter %1, which this "
                               "search does not have.")
                    .arg(Quoted(name)));
        const QString state = entry.mid(sep + 1);
        f->CheckStateStr(state);
        entries.append({f, state});
    }
    // Filters the string does not name lose their values instead of keeping the current ones;
    // masked filters are spared by ResetAllValues.
    ResetAllValues({ftFilter});
    for (const TEntry& e : entries) {
        // The reset above clears the in-use flag of ftFilter filters, so each named filter is
        // marked in use again before its state is applied.
        e.Filter->SetFilterInUse(true);
        e.Filter->SetStateStr(e.State);
    }
}

// Empty summaries are skipped; lines are joined with CR LF, giving an empty string when nothing
// remains.
QString TBaseFilterList::Summary() const {
    QStringList lines;
    for (const auto& f : FItems) {
        if (!f->Enabled())
            continue;
        const QString s = f->Summary();
        if (!s.isEmpty())
            lines << s;
    }
    return lines.join(QStringLiteral("\r\n"));
}

bool TBaseFilterList::Modified() const {
    return std::any_of(FItems.begin(), FItems.end(), [](const auto& f) { return f->Modified(); });
}

void TBaseFilterList::SetModified(bool Value) {
    for (const auto& f : FItems)
        f->SetModified(Value);
}

bool TBaseFilterList::Enabled() const {
    return std::any_of(FItems.begin(), FItems.end(), [](const auto& f) { return f->Enabled(); });
}

void TBaseFilterList::SetEnabled(bool Value) {
    for (const auto& f : FItems)
        f->SetEnabled(Value);
}

int TBaseFilterList::MaxFieldTitleWidth() const {
    int m = 0;
    for (const auto& f : FItems)
        if (f->Enabled())
            m = std::max(m, int(f->FieldTitle().size()));
    return m;
}

bool TBaseFilterList::IsFiltered(const TSetofFilterType& Value) const {
    return std::any_of(FItems.begin(), FItems.end(),
                       [&](const auto& f) { return f->Enabled() && Value.Contains(f->FilterType()); });
}

// Filters with Mask() set keep both their value and their in-use flag.
void TBaseFilterList::ResetAllValues(const TSetofFilterType& AFilterTypes) {
    for (const auto& f : FItems) {
        if (AFilterTypes.Contains(f->FilterType()) && !f->Mask()) {
            f->ResetValue();
            f->SetFilterInUse(false);
        }
    }
}

void TBaseFilterList::UndoAllChanges() {
    for (const auto& f : FItems)
        f->UndoChanges();
}

namespace {
// Sets a flag for the lifetime of the guard, also when an error leaves early.
class TFlagGuard {
public:
    explicit TFlagGuard(bool& flag) : FFlag(flag) { FFlag = true; }
    ~TFlagGuard() { FFlag = false; }
    TFlagGuard(const TFlagGuard&) = delete;
    TFlagGuard& operator=(const TFlagGuard&) = delete;

private:
    bool& FFlag;
};
} // namespace

// Either flag set means an update pass is running, so a call made from inside it, in either
// direction, returns at once instead of recursing; the guard clears the flag even when a filter
// throws.
void TBaseFilterList::UpdateAllFromControls() {
    if (FUpdatingControls || FUpdatingFromControls)
        return;
    TFlagGuard guard(FUpdatingFromControls);
    for (size_t i = 0; i < FItems.size(); ++i)
        FItems[i]->UpdateFromControls();
}

void TBaseFilterList::UpdateAllControls() {
    if (FUpdatingControls || FUpdatingFromControls)
        return;
    TFlagGuard guard(FUpdatingControls);
    for (size_t i = 0; i < FItems.size(); ++i)
        FItems[i]->UpdateControls();
}

bool TBaseFilterList::GetGroupsEnabled(const QList<int>& GroupIndexes) const {
    return std::any_of(FItems.begin(), FItems.end(),
                       [&](const auto& f) { return GroupIndexes.contains(f->GroupIndex()) && f->Enabled(); });
}

void TBaseFilterList::SetGroupsEnabled(const QList<int>& GroupIndexes, bool Value) {
    for (const auto& f : FItems)
        if (GroupIndexes.contains(f->GroupIndex()))
            f->SetEnabled(Value);
}

void TBaseFilterList::SetGroupsEnabledToDefault(const QList<int>& GroupIndexes) {
    for (const auto& f : FItems)
        f->SetGroupsEnabledToDefault(GroupIndexes);
}

// Unlike ResetAllValues, this ignores Mask() and leaves the in-use flags alone.
void TBaseFilterList::ResetGroupsValues(const QList<int>& GroupIndexes) {
    for (const auto& f : FItems)
        if (GroupIndexes.contains(f->GroupIndex()))
            f->ResetValue();
}

void TBaseFilterList::SetAllEnabledCheckBoxToDefault(bool UseDefault) {
    for (const auto& f : FItems)
        f->SetEnabledCheckBoxToDefault(UseDefault);
}

// ---------------------------------------------------------------------------
// Statement lines

namespace {

// The condition slot is the line after the first line that is exactly WHERE in any case, without
// blanks; {"SELECT *", "FROM T", "WHERE", "1=1"} gives 3. WHERE as the last line, or no such line,
// throws.
int ConditionLineIndex(const QStringList& lines) {
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].compare(QLatin1String("WHERE"), Qt::CaseInsensitive) == 0) {
            if (i + 1 >= lines.size())
                break;
            return i + 1;
        }
    }
    throw Exception(QStringLiteral("The query text has no line WHERE followed by a condition line."));
}

} // namespace

// The whole slot line is replaced, so the statement must keep its condition on that one line.
QStringList FilterConditionSqlLines(const QStringList& lines, const QString& condition) {
    QStringList out = lines;
    out[ConditionLineIndex(lines)] = condition;
    return out;
}

// After the condition, the first line's row limit is adjusted: with a positive limit a SELECT
// without TOP gets "SELECT TOP n " before the rest of the line (its leading blank kept), while an
// existing TOP stays as it is even with another count; with no limit a TOP clause is removed,
// "select top (1000) a" becoming "SELECT a".
QStringList FilterApplySqlLines(const QStringList& lines, const QString& condition, int resultsLimit) {
    QStringList out = FilterConditionSqlLines(lines, condition);
    static const QRegularExpression select(QStringLiteral("^\\s*SELECT\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression selectTop(QStringLiteral("^\\s*SELECT\\s+TOP\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    // SELECT TOP, then its count ("1000" or "(1000)") and the one blank after it.
    static const QRegularExpression topClause(
        QStringLiteral("^\\s*SELECT\\s+TOP(\\s*\\([^)]*\\)|\\s+\\S+)? ?"),
        QRegularExpression::CaseInsensitiveOption);
    QString& first = out[0];
    const bool hasTop = selectTop.match(first).hasMatch();
    if (resultsLimit > 0) {
        const QRegularExpressionMatch m = select.match(first);
        if (m.hasMatch() && !hasTop) {
            const int afterSelect = int(m.capturedEnd());
            first = QStringLiteral("SELECT TOP ") + QString::number(resultsLimit) + QLatin1Char(' ') +
                    first.mid(afterSelect);
        }
    } else if (hasTop) {
        const QRegularExpressionMatch m = topClause.match(first);
        first = QStringLiteral("SELECT ") + first.mid(m.capturedEnd());
    }
    return out;
}

// An empty combined condition becomes FEntireDataSetCondition, so the WHERE slot never ends up
// empty.
QString TFilterList::FilterStr(const TVhDialect& Dialect) const {
    const QString s = TBaseFilterList::FilterStr(Dialect);
    return s.isEmpty() ? FEntireDataSetCondition : s;
}

QStringList TFilterList::ApplyFilterToSql(const QStringList& Lines, const TVhDialect& Dialect) const {
    return FilterApplySqlLines(Lines, FilterStr(Dialect), FResultsLimit);
}

QStringList TFilterList::EmptyDataSetSql(const QStringList& Lines) const {
    return FilterConditionSqlLines(Lines, FEmptyDataSetCondition);
}

namespace {

TVhMSQuery& ListQuery(TVhMSQuery* query) {
    if (!query)
        throw Exception(QStringLiteral("The filter list has no query to search."));
    if (!query->Connection())
        throw Exception(QStringLiteral("%1: the query has no database connection.").arg(query->Name()));
    return *query;
}

} // namespace

// The planner is asked for an index hint only when the dialect takes hints, there is a row limit
// and the statement's update table is one unjoined table of the connection's own database;
// otherwise the plan carries only an explanation.
void TFilterList::ApplyFilter() {
    TVhMSQuery& query = ListQuery(FDataSet);
    TVhConnection& connection = query.Connection()->Connection();
    const TVhDialect& dialect = connection.Dialect();
    const QStringList lines = ApplyFilterToSql(query.SQL(), dialect);
    // Cleared first because the else branch below sets only the explanation and must not keep an
    // earlier search's index.
    FLastPlan = TSearchPlan();
    if (!dialect.TakesIndexHints() || FResultsLimit <= 0) {
        // Nothing to choose (the planner only says why).
        FLastPlan = FPlanner.Choose(connection, QString(), QString(), FResultsLimit, {});
    } else {
        const QString sql = lines.join(QLatin1Char('\n'));
        const TVhSqlTableRef table = SqlUpdateTable(sql);
        if (!table.IsEmpty() && !table.joined && table.database.isEmpty())
            FLastPlan = FPlanner.Choose(connection, table.name, SqlGetOrderBy(sql), FResultsLimit,
                                        SearchPlanCriteria(*this, dialect));
        else
            FLastPlan.Explanation = QStringLiteral("back end's own plan: not one table of this database");
    }
    // The hint is set on the closed query, between SetSQL and Open.
    query.SetSQL(lines); // closes the query
    query.SetIndexHint(FLastPlan.Index);
    query.Open();
}

// FLastPlan is cleared so it no longer describes an earlier search; the first line and any TOP are
// left as they are.
void TFilterList::OpenEmptyDataSet() {
    TVhMSQuery& query = ListQuery(FDataSet);
    query.SetSQL(EmptyDataSetSql(query.SQL()));
    FLastPlan = TSearchPlan();
    query.Open();
}
