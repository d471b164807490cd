/*
 * Helpers that open, reorder and reopen data sets under a busy cursor. OpenDataSets splits a name
 * list and gives each data set its parameter values through paramValue, which maps the i-th name
 * to the i-th list element or takes a bare value for a single name. ReopenDataSet remembers the
 * current UniqueKey before closing so it can return to that row. CloseDataSetsOf closes every data
 * set found below an owner and turns failures into warnings.
 */
#include "db/utDataSetRoutines.h"

#include "core/utErrors.h"
#include "core/utTextRoutines.h"
#include "core/utUserPrompts.h"
#include "db/VhMSAccess.h"

namespace {
// The value of the i-th of `count` parameters.
QVariant paramValue(const TVhCustomDataSet& dataSet, const QVariant& values, int i, int count) {
    // Whether values is a QVariantList decides the case: a bare value only serves a single name.
    const bool isList = values.typeId() == QMetaType::QVariantList;
    if (count == 1) {
        if (!isList)
            return values;
        // With one name, a one-element list is unwrapped to its element; a list of any other
        // length is reported with its size, e.g. two values give "One parameter, 2 values.".
        const QVariantList list = values.toList();
        if (list.size() == 1)
            return list.first();
        dataSet.DatabaseError(QStringLiteral("One parameter, %1 values.").arg(list.size()));
    }
    const QVariantList list = values.toList();
    // With several names, values must be a list with an element at i; for names A,B and values [1]
    // the check at i = 1 reports "2 parameters, 1 values.", and a bare value counts as 1.
    if (!isList || i >= list.size())
        dataSet.DatabaseError(
            QStringLiteral("%1 parameters, %2 values.").arg(count).arg(isList ? list.size() : 1));
    return list[i];
}
} // namespace

void OpenDataSets(const QList<TVhCustomDataSet*>& dataSets, const QString& paramNames,
                  const QVariant& values) {
    TBusyCursor busy;
    QString names = paramNames;
    // ';' becomes ',' so both separators split the same way, and blank entries are dropped: "A;
    // ;B," gives the names A and B.
    names.replace(QLatin1Char(';'), QLatin1Char(','));
    QStringList list;
    for (const QString& n : names.split(QLatin1Char(',')))
        if (!n.trimmed().isEmpty())
            list << n.trimmed();
    for (TVhCustomDataSet* dataSet : dataSets) {
        if (!dataSet)
            continue;
        try {
            // Closed before the parameters are set, so Open runs the statement with the new
            // values.
            dataSet->Close();
            for (int i = 0; i < list.size(); ++i)
                dataSet->ParamByName(list[i]).SetValue(paramValue(*dataSet, values, i, int(list.size())));
            dataSet->Open();
        } catch (Exception& e) {
            // The data set's name is appended and the same exception rethrown, so the data sets
            // after this one are not opened.
            e.SetMessage(e.Message() + QLatin1Char('\n') + QStringLiteral("DataSet: ") + dataSet->Name());
            throw;
        }
    }
}

void OpenDataSet(TVhCustomDataSet& dataSet, const QString& paramNames, const QVariant& values) {
    OpenDataSets({&dataSet}, paramNames, values);
}

void SetDataSetsOrderBy(const QList<TVhCustomMSQuery*>& queries, const QString& orderBy) {
    TBusyCursor busy;
    // Normalized once so each query's current order is compared in the same form; the query itself
    // gets the caller's text unchanged.
    const QString wanted = NormalizeOrderBy(orderBy);
    for (TVhCustomMSQuery* query : queries) {
        if (!query)
            continue;
        // The state before the change decides whether the query is opened again.
        const bool wasOpen = query->Active();
        if (NormalizeOrderBy(query->GetOrderBy()) == wanted)
            continue;
        query->SetOrderBy(orderBy);
        if (wasOpen)
            query->Open();
    }
}

void SetQueryOrderBy(TVhCustomMSQuery& query, const QString& orderBy) {
    SetDataSetsOrderBy({&query}, orderBy);
}

void SetTableOrderFields(TVhMSTable& table, const QString& fields) {
    TBusyCursor busy;
    table.SetOrderFields(fields);
}

void ReopenDataSet(TVhCustomDataSet& dataSet, const QString& statement) {
    TBusyCursor busy;
    QVariant key;
    const TVhField* keyField = dataSet.FindField(QStringLiteral("UniqueKey"));
    // A key is kept only from an open, non-empty data set with a UniqueKey field; otherwise it
    // stays null and no record is searched for.
    if (keyField && dataSet.Active() && !dataSet.IsEmpty())
        key = keyField->Value();
    const bool wasOpen = dataSet.Active();
    dataSet.Close();
    if (!statement.isEmpty()) {
        // Only a query has a statement to replace; any other data set given a non-empty statement
        // is reported.
        auto* query = dynamic_cast<TVhCustomMSQuery*>(&dataSet);
        if (!query)
            dataSet.DatabaseError(QStringLiteral("The data set has no statement to replace."));
        query->SetSQLText(statement);
    }
    // A data set that was closed keeps its new statement but stays closed.
    if (!wasOpen)
        return;
    dataSet.Open();
    if (!key.isNull() && !dataSet.Locate(QStringLiteral("UniqueKey"), key))
        dataSet.First();
}

void ShowTimedMessage(const QString& caption, const QString& text, int seconds) {
    UserPrompts().ShowTimedMessage(caption, text, seconds);
}

void CloseDataSetsOf(QObject& owner) noexcept {
    // findChildren searches recursively, so data sets of nested children close too; each close has
    // its own guard so one failure does not stop the rest.
    for (TVhCustomDataSet* ds : owner.findChildren<TVhCustomDataSet*>()) {
        try {
            ds->Close();
        } catch (const std::exception& e) {
            qWarning("Data set %s could not be closed: %s", qPrintable(ds->objectName()), e.what());
        } catch (...) {
            qWarning("Data set %s could not be closed.", qPrintable(ds->objectName()));
        }
    }
}
