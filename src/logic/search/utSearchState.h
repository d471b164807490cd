#pragma once
// The search string of the search frames and the summary that goes with it.
//
// A search string is what a saved search stores: one digit, the index of the
// page that was active (among all pages of the frame, hidden ones included);
// "1" or "0", the advanced mode; then the state string of the frame's filter
// list (utFilter.h), which is a run of entries
//   U+0002 FieldName U+001F Enabled=1 U+001F ... U+0003
// with nothing between them.
//
// A string is checked whole before a frame applies any of it: the page digit,
// the mode flag, every entry (its filter must exist, every pair must convert,
// and every value must be one its filter's bound control can hold as it is,
// TFilter::CheckStateStr) and that no text lies outside the entries.  A string that fails a
// check raises EConvertError with a message that says what is wrong; the
// frame shows it and keeps its criteria.

#include "core/utErrors.h"

#include <QString>
#include <functional>

class TBaseFilterList;

// The parts of a search string.
struct TSearchStringParts {
    int PageIndex = 0;
    bool Advanced = false;
    QString FilterState; // the filter-list state (everything after the two leading characters)
};

// What a frame tells the check about its pages: the number of pages, and
// whether a page can be the active page of a search loaded with or without
// the advanced mode (a page whose tab is hidden in that mode cannot).
struct TSearchPages {
    int Count = 0;
    std::function<bool(int pageIndex, bool advanced)> CanActivate;
    std::function<QString(int pageIndex)> Caption; // for messages (without "&")
};

// Builds a search string.
QString MakeSearchString(int pageIndex, bool advanced, const QString& filterState);

// Checks a search string for a frame and its filter list and returns its
// parts.  Raises EConvertError naming the fault: a string shorter than two
// characters, a first character that is not a digit or names no page the
// string may open, a second character other than "0" or "1", and every
// fault of the filter-list state (see CheckFilterListState).
TSearchStringParts CheckSearchString(const QString& searchString, const TSearchPages& pages,
                                     const TBaseFilterList& filters);

// Checks a filter-list state against a list without changing it: the text
// holds only complete entries (text outside them, an entry that is not
// closed or a U+0003 that closes none are faults), each entry names a filter
// of the list and each of its pairs converts.  Raises EConvertError.
void CheckFilterListState(const QString& state, const TBaseFilterList& filters);

// The title of a search summary: the page caption without "&" and without
// its last four characters (" (1)"), upper case, followed by " SEARCH".
// "FI (&1)" gives "FI SEARCH".
QString SearchSummaryTitle(const QString& pageCaption);

// The readable summary of a search: the title line, a line of "=" as long as
// the longest line of the filter-list summary, then that summary; lines end
// with a carriage return and line feed.
QString SearchSummary(const QString& pageCaption, const QString& filterListSummary);
