// Saved-search state strings on the filters of the FI search: any string is
// applied or refused with a conversion error and nothing else; a string that
// was applied writes the same state again, and the conditions it gives every
// back end are whole SQL: no statement separator, no comment, no string left
// open, whatever the saved texts hold.
#include "core/utErrors.h"
#include "db/VhDialect.h"
#include "db/VhSqlLexer.h"
#include "fzCommon.h"
#include "logic/search/utFilter.h"

#include <memory>

namespace {

// The filters of the FI search, as the search frame makes them (without
// controls: the state lives in the filters).
std::unique_ptr<TFilterList> FISearchFilters() {
    auto list = std::make_unique<TFilterList>();
    auto make = [&](const QString& name, int group, bool exact) {
        auto* f = new TStringFilter(name);
        f->SetExactMatch(exact);
        f->SetGroupIndex(group);
        list->Add(f);
    };
    make(QStringLiteral("FINO"), 0, false);
    make(QStringLiteral("REASON"), 0, true);
    auto* date = new TDateRangeFilter(QStringLiteral("DATE"), TDateRange{});
    date->SetGroupIndex(1);
    list->Add(date);
    make(QStringLiteral("OFFPERNO"), 2, true);
    make(QStringLiteral("LTRIM(RTRIM(HOUSENU))"), 3, false);
    make(QStringLiteral("STREET"), 3, false);
    return list;
}

// Whether the text is whole UTF-16 without NUL: a lone surrogate can make a
// database engine's own reading of a literal differ from ours.
bool IsCleanText(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isNull())
            return false;
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return false;
    }
    return true;
}

void CheckCondition(const QString& condition, const QString& state) {
    FuzzCheck(IsCleanText(condition), "no NUL or lone surrogate reaches a condition", state);
    for (const TVhSqlToken& t : SqlTokenize(condition)) {
        FuzzCheck(t.kind != TVhSqlToken::Comment, "no comment in a condition",
                  state + QStringLiteral(" | ") + condition);
        FuzzCheck(!t.IsSymbol(";"), "no statement separator in a condition",
                  state + QStringLiteral(" | ") + condition);
        if (t.kind == TVhSqlToken::String)
            FuzzCheck(t.text.size() >= 2 && t.text.endsWith(QLatin1Char('\'')), "strings are closed",
                      state + QStringLiteral(" | ") + condition);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString state = FuzzText(data, size);
    auto list = FISearchFilters();
    try {
        list->SetStateStr(state);
    } catch (const EConvertError&) {
        return 0;
    }
    const QString written = list->StateStr();
    auto again = FISearchFilters();
    try {
        again->SetStateStr(written);
    } catch (const EConvertError& e) {
        FuzzCheck(false, "a written state is read again", written + QStringLiteral(" | ") + e.Message());
    }
    FuzzCheck(again->StateStr() == written, "the state is written the same way again", state);
    for (TVhBackend backend : {TVhBackend::SQLite, TVhBackend::PostgreSQL, TVhBackend::SQLServer}) {
        try {
            CheckCondition(list->FilterStr(DialectFor(backend)), state);
        } catch (const EConvertError&) {
            // A value the filter cannot turn into a condition is reported.
        }
    }
    return 0;
}
