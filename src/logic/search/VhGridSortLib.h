#pragma once
// Sorting a list by its column titles.
//
// The grid sorter does not sort rows on the client: it writes the ORDER BY
// clause of the query behind a grid and opens the query again, so the server
// returns the rows in order (and a row limit of the search applies to the
// sorted result).  Only the ORDER BY clause changes; the first line and the
// WHERE line that the search writes stay as they are, so the order in effect
// survives every new search.
//
// A name to sort by is a field of the query or the name of an alternate sort
// definition.  Alternate definitions are lines Name=Definition; the name
// compares without regard to case, the definition is an ORDER BY list that
// may hold one display label in square brackets:
//
//   DATETIME=[Date]"DATE", TIME     label Date, order "DATE", TIME
//   Location=STREET, HOUSENU        label of the field Location (else Location)
//   MNINoLinkBMP=[MNI]MNINoLink     a picture column sorted by the flag behind it
//
// The secondary sort fields (a comma list) are appended to every order unless
// the order already holds them, so equal values come out in a stable order.
// A descending order reverses the direction of every item.
//
// TVhCustomGridSorter is the logic, over a query; TVhGridSorter
// (ui/search/uiVhGridSortLib.h) binds it to the column titles of a QTableView.

#include "core/utErrors.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class TVhCustomMSQuery;

// Raised by SetSortOrder for a name that cannot be sorted: "Field not found."
// or "Field cannot be sorted.".
class EGridSorterError : public Exception {
public:
    using Exception::Exception;
};

// The image a column title shows.
enum class TVhTitleImage { None = -1, SortAscending = 0, SortDescending = 1 };

class TVhCustomGridSorter : public QObject {
    Q_OBJECT

public:
    using TVhGridSorterEvent = std::function<void(TVhCustomGridSorter& AGridSorter)>;

    // `dataSet` is the query that is re-ordered (not owned; may be null, then
    // nothing is re-ordered and only names of alternate definitions can be sorted).
    explicit TVhCustomGridSorter(QObject* owner, TVhCustomMSQuery* dataSet);
    ~TVhCustomGridSorter() override;

    TVhCustomMSQuery* DataSet() const;

    // The current order: the name sorted last as it was passed (a field name
    // or the name of an alternate definition; empty before the first sort),
    // its direction, its label for people and the ORDER BY text applied.
    const QString& SortFieldName() const { return FSortFieldName; }
    bool SortDescending() const { return FSortDescending; }
    const QString& SortFieldDisplayLabel() const { return FSortFieldDisplayLabel; }
    const QString& SortExpression() const { return FSortExpression; }

    // Name=Definition lines, see above.
    QStringList& AltSortDefs() { return FAltSortDefs; }
    const QStringList& AltSortDefs() const { return FAltSortDefs; }
    void SetAltSortDefs(const QStringList& lines) { FAltSortDefs = lines; }

    // Comma list of fields appended to every order ("FINO, UNIQUEKEY").
    const QString& SecondarySortFields() const { return FSecondarySortFields; }
    void SetSecondarySortFields(const QString& fields) { FSecondarySortFields = fields; }

    // Fired before a sort started by a title click.
    TVhGridSorterEvent BeforeSort;
    // Fired after every successful sort.
    TVhGridSorterEvent AfterSort;

    // Applies an order.  A name that is neither an alternate definition nor a
    // data field of the query raises EGridSorterError "Field not found." (a
    // calculated or lookup field counts as not found); a memo or binary field
    // raises "Field cannot be sorted.".  Nothing changes in either case.
    // Otherwise the order becomes current, the query's ORDER BY is rewritten
    // when it differs (compared without blanks and letter case) and the query
    // is opened again if it was open; errors of the database reach the caller.
    void SetSortOrder(const QString& ASortFieldName, bool ASortDescending);

    // A click on the title of the column that shows `fieldName`: the same
    // name again reverses the direction, another name sorts ascending.  A
    // name that cannot be sorted is answered with the information message
    // "This column cannot be sorted." and the order stays as it was; other
    // errors reach the caller.
    void TitleClick(const QString& fieldName);

    // The image the title of a column that shows `fieldName` shows: the arrow
    // of the current direction on the sorted column, none elsewhere (and none
    // on a group header).
    TVhTitleImage TitleImage(const QString& fieldName, bool isGroupHeader = false) const;

    // The definition of the alternate sort named `name` (case ignored), or a
    // null string when there is none.
    QString FindAltSortDef(const QString& name) const;
    // Splits a definition into its display label (the text between the first
    // "[" and the first "]" after it; empty without one) and its ORDER BY
    // expression (the definition without the bracketed label).  True when it
    // has a label.
    static bool ParseAltSortDef(const QString& definition, QString& label, QString& expression);

signals:
    // The current order changed (also when opening the query again failed
    // afterwards); title images must be drawn again.
    void SortOrderChanged();

private:
    QPointer<TVhCustomMSQuery> FDataSet;
    bool FSortDescending = false;
    QString FSortFieldName;
    QString FSortFieldDisplayLabel;
    QString FSortExpression;
    QStringList FAltSortDefs;
    QString FSecondarySortFields;
};
