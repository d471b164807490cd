/*
 * The saved-search value object and the helpers of the saved-searches list: the statement of a
 * user's searches of one program, the case-blind name check, the next free default name and the
 * program name rows are filed under.
 */
#include "logic/search/utSavedSearches.h"

#include "core/utUniqueKey.h"

#include <QFileInfo>

TVhSavedSearch::TVhSavedSearch(const QString& AStateStr, const QString& ASummary)
    : FStateStr(AStateStr), FSummary(ASummary), FUniqueKey(NewUniqueKey()) {}

TVhSavedSearch::TVhSavedSearch(const QString& AStateStr, const QString& AUniqueKey, const QString& ASummary)
    : FStateStr(AStateStr), FSummary(ASummary), FUniqueKey(AUniqueKey) {}

QString SavedSearchesSql() {
    return QStringLiteral("SELECT UniqueKey, ProgramName, PerNo, SearchName, SearchState, SearchSummary FROM "
                          "SavedSearches WHERE ProgramName = :ProgramName AND PerNo = :PerNo ORDER BY "
                          "SearchName");
}

bool SavedSearchNameTaken(const QStringList& names, const QString& name, int exceptIndex) {
    for (int i = 0; i < names.size(); ++i)
        if (i != exceptIndex && names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Always ends, since of names.size() + 1 candidates at least one is free; {"search 1", "Search 3"}
// gives "Search 2".
QString NextSavedSearchName(const QStringList& names) {
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("Search ") + QString::number(n);
        if (!SavedSearchNameTaken(names, name, -1))
            return name;
    }
}

// completeBaseName drops only the last suffix: "bin/vh.list.exe" gives "VH.LIST".
QString SavedSearchProgramName(const QString& programPath) {
    return QFileInfo(programPath).completeBaseName().toUpper();
}
