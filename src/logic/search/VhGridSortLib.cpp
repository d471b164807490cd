/*
 * Carries out the column-title sorting described in the header. SetSortOrder resolves a name
 * against the alternate definitions first and the query's fields second, builds the ORDER BY text
 * and hands it to SetQueryOrderBy. TitleClick turns a click into a direction and shows refusals as
 * a message. TitleImage reads the stored name and direction back for painting. All three share the
 * member state: current name, direction, label and expression.
 */
#include "logic/search/VhGridSortLib.h"

#include "core/utTextRoutines.h"
#include "core/utUserPrompts.h"
#include "db/VhDataSet.h"
#include "db/VhMSAccess.h"
#include "db/utDataSetRoutines.h"

TVhCustomGridSorter::TVhCustomGridSorter(QObject* owner, TVhCustomMSQuery* dataSet)
    : QObject(owner), FDataSet(dataSet) {}

TVhCustomGridSorter::~TVhCustomGridSorter() = default;

TVhCustomMSQuery* TVhCustomGridSorter::DataSet() const {
    return FDataSet;
}

// Linear scan in which the first matching line wins. A line without '=' or starting with '=' is
// skipped. Only the text before the first '=' is compared, so "Location=STREET, HOUSENU" matches
// "location" and returns "STREET, HOUSENU".
QString TVhCustomGridSorter::FindAltSortDef(const QString& name) const {
    for (const QString& line : FAltSortDefs) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        if (QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

bool TVhCustomGridSorter::ParseAltSortDef(const QString& definition, QString& label, QString& expression) {
    const qsizetype open = definition.indexOf(QLatin1Char('['));
    // The search for ']' starts after the '['. For [Date]"DATE", TIME this gives open 0 and close
    // 5, so the label is "Date" and the expression is "DATE", TIME. Without both brackets the
    // whole definition is the expression.
    const qsizetype close = open < 0 ? -1 : definition.indexOf(QLatin1Char(']'), open + 1);
    if (close < 0) {
        label.clear();
        expression = definition;
        return false;
    }
    label = definition.mid(open + 1, close - open - 1);
    expression = definition.left(open) + definition.mid(close + 1);
    return true;
}

void TVhCustomGridSorter::SetSortOrder(const QString& ASortFieldName, bool ASortDescending) {
    const TVhField* field = FDataSet ? FDataSet->FindField(ASortFieldName) : nullptr;
    const QString altDef = FindAltSortDef(ASortFieldName);
    const bool hasAltDef = !altDef.isNull();

    // Both checks run before any member is assigned, so a refused name leaves the current order
    // untouched.
    if (!hasAltDef) {
        // The server cannot order by long text or binary columns.
        if (field && (field->DataType() == TVhFieldType::Memo || field->DataType() == TVhFieldType::Blob))
            throw EGridSorterError(QStringLiteral("Field cannot be sorted."));
        if (!field || field->Kind() != TVhFieldKind::Data)
            throw EGridSorterError(QStringLiteral("Field not found."));
    }

    FSortFieldName = ASortFieldName;
    FSortDescending = ASortDescending;

    QString expression;
    if (!hasAltDef) {
        FSortFieldDisplayLabel = field->DisplayLabel();
        expression = ASortFieldName;
    } else {
        QString label;
        // A definition without a bracketed label takes the display label of a field with the same
        // name if the query has one, else the name itself.
        if (!ParseAltSortDef(altDef, label, expression))
            label = field ? field->DisplayLabel() : ASortFieldName;
        FSortFieldDisplayLabel = label;
    }

    // The secondary fields are merged before the directions are toggled, so a descending order
    // reverses them as well.
    if (!FSecondarySortFields.isEmpty())
        expression = MergeSortFields(expression, FSecondarySortFields);
    if (FSortDescending)
        expression = ToggleSortDirections(expression);
    FSortExpression = expression;

    if (FDataSet) {
        // The grid is not redrawn between closing and opening the query.
        FDataSet->DisableControls();
        // If rewriting or reopening throws, the controls are enabled again and SortOrderChanged
        // still fires, because the members already hold the new order. AfterSort is not called in
        // that case.
        try {
            SetQueryOrderBy(*FDataSet, FSortExpression);
        } catch (...) {
            FDataSet->EnableControls();
            emit SortOrderChanged();
            throw;
        }
        FDataSet->EnableControls();
    }
    emit SortOrderChanged();

    if (AfterSort)
        AfterSort(*this);
}

void TVhCustomGridSorter::TitleClick(const QString& fieldName) {
    if (BeforeSort)
        BeforeSort(*this);
    try {
        // The comparison ignores case, so clicking "lname" after sorting by "LName" reverses the
        // direction.
        if (fieldName.compare(FSortFieldName, Qt::CaseInsensitive) == 0)
            SetSortOrder(fieldName, !FSortDescending);
        else
            SetSortOrder(fieldName, false);
    } catch (const EGridSorterError&) {
        // Only refused names are answered here; database errors from SetSortOrder propagate.
        // BeforeSort has already fired in either case.
        ShowInformation(QStringLiteral("This column cannot be sorted."));
    }
}

TVhTitleImage TVhCustomGridSorter::TitleImage(const QString& fieldName, bool isGroupHeader) const {
    // No arrow appears before the first sort, because the stored name is still empty.
    if (isGroupHeader || FSortFieldName.isEmpty() ||
        fieldName.compare(FSortFieldName, Qt::CaseInsensitive) != 0)
        return TVhTitleImage::None;
    return FSortDescending ? TVhTitleImage::SortDescending : TVhTitleImage::SortAscending;
}
