/*
 * Builds and checks the search strings that saved searches store, and builds the readable summary
 * that goes with a search. CheckSearchString reads the page digit and the mode flag, tests them
 * against what the frame reports in TSearchPages, then passes the rest to CheckFilterListState.
 * That check first scans the entry markers for balance and stray text, and only then has each
 * named filter check its own values. Nothing here changes a frame or a filter, so a string can be
 * checked whole before any of it is applied.
 */
#include "logic/search/utSearchState.h"

#include "logic/search/utFilter.h"

#include <QStringList>
#include <algorithm>

namespace {

QString Quoted(const QString& s) {
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// A character as people can read it in a message.
QString Shown(QChar c) {
    // Characters below U+0020 and DEL would be invisible or break the message line, so they are
    // shown as code points: a tab gives "U+0009", U+001F gives "U+001F" (toUpper only touches the
    // hex letters and the U).
    if (c.unicode() < 0x20 || c.unicode() == 0x7F)
        return QStringLiteral("U+%1").arg(uint(c.unicode()), 4, 16, QLatin1Char('0')).toUpper();
    return Quoted(QString(c));
}

} // namespace

QString MakeSearchString(int pageIndex, bool advanced, const QString& filterState) {
    return QString::number(pageIndex) + (advanced ? QLatin1Char('1') : QLatin1Char('0')) + filterState;
}

void CheckFilterListState(const QString& state, const TBaseFilterList& filters) {
    // Only entries: every character outside them is a fault (a state written
    // by the program has none; a damaged one may have lost its markers).
    int depth = 0;
    // depth counts the entries open at the current character; text is accepted only while it is
    // above zero, so every character must lie between a start and an end marker.
    for (int i = 0; i < state.size(); ++i) {
        const QChar c = state.at(i);
        if (c == FilterStateEntryStart) {
            ++depth;
        } else if (c == FilterStateEntryEnd) {
            if (depth == 0)
                throw EConvertError(QStringLiteral("The search criteria are damaged: an entry is closed "
                                                   "(U+0003) that was never opened."));
            --depth;
        } else if (depth == 0) {
            // At most 20 characters from the first stray one are quoted, which keeps the message
            // short even when a long tail is damaged.
            throw EConvertError(QStringLiteral("The search criteria are damaged: the text %1 stands outside "
                                               "the criteria entries.")
                                    .arg(Quoted(state.mid(i, 20))));
        }
    }
    if (depth != 0)
        throw EConvertError(QStringLiteral("The search criteria are damaged: the last entry is not closed "
                                           "(U+0003 is missing; the text may have been cut off)."));
    // The scan above has already proved the markers balanced, so splitting into entries only sees
    // complete entries.
    for (const QString& entry : SplitFilterListState(state)) {
        // The first separator ends the field name; everything after it is left to the filter's own
        // check.
        const int sep = entry.indexOf(FilterStateSeparator);
        if (sep < 0)
            throw EConvertError(QStringLiteral("The search criteria are damaged: the entry %1 has no values.")
                                    .arg(Quoted(entry)));
        const QString name = entry.left(sep);
        const TFilter* f = filters.FindByFieldName(name);
        if (!f)
            throw EConvertError(
                QStringLiteral("The search names the criterion %1, which this search does not have.")
                    .arg(Quoted(name)));
        f->CheckStateStr(entry.mid(sep + 1));
    }
}

TSearchStringParts CheckSearchString(const QString& searchString, const TSearchPages& pages,
                                     const TBaseFilterList& filters) {
    // Two characters are the least a string can hold, the page digit and the mode; "01" passes on
    // with an empty filter state, which holds nothing for the marker scan to reject.
    if (searchString.size() < 2)
        throw EConvertError(
            QStringLiteral("The search is too short to be a search: %1.").arg(Quoted(searchString)));
    TSearchStringParts parts;
    const QChar page = searchString.at(0);
    // Only one digit is read, so a search can name pages 0 to 9 at most.
    if (page < u'0' || page > u'9')
        throw EConvertError(
            QStringLiteral("The search does not begin with the number of its page (it begins with %1).")
                .arg(Shown(page)));
    const QChar mode = searchString.at(1);
    if (mode != u'0' && mode != u'1')
        throw EConvertError(
            QStringLiteral("The search mode %1 is not 1 (advanced) or 0 (simple).").arg(Shown(mode)));
    parts.PageIndex = page.digitValue();
    parts.Advanced = mode == u'1';
    // With pages.Count 0 every digit fails here; with Count 3 the digits 3 to 9 fail.
    if (parts.PageIndex >= pages.Count)
        throw EConvertError(QStringLiteral("The search names page %1, but this search has the pages 0 to %2.")
                                .arg(parts.PageIndex)
                                .arg(pages.Count - 1));
    // CanActivate is optional: without it any page in range is accepted; without Caption the
    // message names the page by its number.
    if (pages.CanActivate && !pages.CanActivate(parts.PageIndex, parts.Advanced)) {
        const QString caption =
            pages.Caption ? pages.Caption(parts.PageIndex) : QString::number(parts.PageIndex);
        // The second argument completes the article, giving "an advanced search" or "a simple
        // search".
        throw EConvertError(QStringLiteral("The search names the page %1, which a%2 search cannot show.")
                                .arg(Quoted(caption), parts.Advanced ? QStringLiteral("n advanced")
                                                                     : QStringLiteral(" simple")));
    }
    // Everything after the two leading characters is the filter state; it may be empty.
    parts.FilterState = searchString.mid(2);
    CheckFilterListState(parts.FilterState, filters);
    return parts;
}

QString SearchSummaryTitle(const QString& pageCaption) {
    QString title = pageCaption;
    title.remove(QLatin1Char('&'));
    // The "&" is removed before chopping, so the four characters dropped are the " (1)" of the
    // caption as shown.
    title.chop(4);
    return title.toUpper() + QStringLiteral(" SEARCH");
}

QString SearchSummary(const QString& pageCaption, const QString& filterListSummary) {
    // Lines are split at CRLF, the separator SearchSummary itself writes; an empty summary is one
    // empty line, so the underline is empty too.
    int longest = 0;
    for (const QString& line : filterListSummary.split(QStringLiteral("\r\n")))
        longest = std::max(longest, int(line.size()));
    return SearchSummaryTitle(pageCaption) + QStringLiteral("\r\n") + QString(longest, QLatin1Char('=')) +
           QStringLiteral("\r\n") + filterListSummary;
}
