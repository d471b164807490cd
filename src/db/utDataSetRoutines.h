#pragma once
// Routines the data modules and windows share to open, sort and reopen their
// data sets.  Each shows the hourglass cursor while it runs (TBusyCursor), and
// gives the previous cursor back on every exit.

#include <QList>
#include <QString>
#include <QVariant>

class QObject;
class TVhCustomDataSet;
class TVhCustomMSQuery;
class TVhMSTable;

// Closes each data set in order, sets its parameters and opens it.
// `paramNames` lists the names separated by ';' or ','.  With one name the
// parameter gets `values` (or the single element of a one-element
// QVariantList); with several, the i-th name gets the i-th element of the
// QVariantList `values`.  An error - a parameter the data set does not have,
// a failed open - gets a new line "DataSet: <name>" added to its message and
// continues; the data sets after the failing one are not touched.
void OpenDataSets(const QList<TVhCustomDataSet*>& dataSets, const QString& paramNames,
                  const QVariant& values);
void OpenDataSet(TVhCustomDataSet& dataSet, const QString& paramNames, const QVariant& values);

// Sets the ORDER BY list of each query whose list differs from `orderBy`
// (compared without blanks and letter case, NormalizeOrderBy), opening it
// again if it was open.  A query whose order is the same is left alone.
void SetDataSetsOrderBy(const QList<TVhCustomMSQuery*>& queries, const QString& orderBy);
void SetQueryOrderBy(TVhCustomMSQuery& query, const QString& orderBy);

// Sets the order fields of a table (an open table is opened again in the new order).
void SetTableOrderFields(TVhMSTable& table, const QString& fields);

// Closes the data set, replaces its statement with `statement` when one is
// given (queries only), and, if it was open, opens it again on the record it
// was on (found by UNIQUEKEY; the first record when that one is gone).
void ReopenDataSet(TVhCustomDataSet& dataSet, const QString& statement = QString());

// Closes every data set below `owner` (its children and theirs).  A data
// module calls it first in its destructor: closing gives up a pending row,
// which runs the module's own rules (AfterCancel, calculated fields), so the
// module must still be whole.  A data set that fails to close is reported as
// a warning and the others still close.
void CloseDataSetsOf(QObject& owner) noexcept;

// Shows `text` in a notice window with `caption` for `seconds` seconds,
// during which the program takes no input.
void ShowTimedMessage(const QString& caption, const QString& text, int seconds);
