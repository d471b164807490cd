#pragma once
// Saved searches: the object an entry of the saved-searches list holds, and
// the naming rules of the list.
//
// Table SavedSearches (one row per saved search, shared by the programs of
// the suite and told apart by ProgramName and PerNo):
//   UniqueKey      key of the row (22 characters, made when the search is saved)
//   ProgramName    the program's file name without folder and extension, upper case
//   PerNo          personnel number of the user who saved it
//   SearchName     the name in the list; unique among the user's searches of
//                  the program, compared without regard to case
//   SearchState    the search string (utSearchState.h)
//   SearchSummary  the readable summary (title line, a line of "=", the criteria)

#include <QString>
#include <QStringList>

class TVhSavedSearch {
public:
    // A new search: makes a new unique key.
    TVhSavedSearch(const QString& AStateStr, const QString& ASummary);
    // A stored search with the key of its row.
    TVhSavedSearch(const QString& AStateStr, const QString& AUniqueKey, const QString& ASummary);

    const QString& StateStr() const { return FStateStr; }
    const QString& Summary() const { return FSummary; }
    const QString& UniqueKey() const { return FUniqueKey; }

private:
    QString FStateStr;
    QString FSummary;
    QString FUniqueKey;
};

// The statement of the saved-searches list (string parameters ProgramName and PerNo).
QString SavedSearchesSql();

// "Search " + N for the smallest N from 1 on whose name is none of `names`
// (compared without regard to case).
QString NextSavedSearchName(const QStringList& names);

// True when `name` equals one of `names` other than the one at `exceptIndex`
// (compared without regard to case; -1 compares with all).
bool SavedSearchNameTaken(const QStringList& names, const QString& name, int exceptIndex);

// The program name saved searches are filed under: the file name of
// `programPath` without folder and extension, upper case.
QString SavedSearchProgramName(const QString& programPath);
