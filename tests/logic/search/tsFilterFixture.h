/*
 * Gives the search-filter tests a shared setup of back-end aliases, a text form for configuring
 * string filters, recording fake controls, a probe filter and the FI search's filter list. A test
 * builds filters through Configure or TFiList, binds the fakes to see what a filter writes into or
 * reads from its controls, and then compares FilterStr, Summary or Snapshot output. The fakes only
 * record calls and return what the test stored in their public fields, so a test sets those fields
 * before the filter reads them. Entry and Snapshot serve the state-string tests: Entry builds one
 * framed entry and Snapshot flattens a list so that two states can be compared as text.
 */
#pragma once
// Helpers of the search-filter tests (tst_filter, tst_filterstate): the back
// ends' dialects, filter options written as text, control links that record
// what a filter does with them, a probe filter and the filters of the FI
// search.

#include "core/utErrors.h"
#include "db/VhDialect.h"
#include "logic/search/utFilter.h"

#include <QtTest>

// Registers the back-end enum with Qt's meta-type system, which QTest::addColumn<TVhBackend> and
// QFETCH need to store it in data rows.
Q_DECLARE_METATYPE(TVhBackend)

inline const auto S = TVhBackend::SQLite;
// S, P and M are one-letter aliases that keep data rows short: S is SQLite, P is PostgreSQL and M
// is SQL Server.
inline const auto P = TVhBackend::PostgreSQL;
inline const auto M = TVhBackend::SQLServer;

// Maps a row's back end to its dialect; SqlServer() is the fixed case for tests that need only one
// back end.
inline const TVhDialect& Sql(TVhBackend b) {
    return DialectFor(b);
}
inline const TVhDialect& SqlServer() {
    return DialectFor(TVhBackend::SQLServer);
}

// Gives the lower-case tag used in row names, e.g. "prefix match sqlserver"; the empty return
// after the switch covers a value outside the three cases.
inline QString BackendTag(TVhBackend b) {
    switch (b) {
    case TVhBackend::SQLite:
        return QStringLiteral("sqlite");
    case TVhBackend::PostgreSQL:
        return QStringLiteral("postgres");
    case TVhBackend::SQLServer:
        return QStringLiteral("sqlserver");
    }
    return QString();
}

// Turns a calendar date into the filter's numeric date value; tests add fractions to it for times
// of day, and the rows treat 0 as 30 December 1899.
inline double D(int y, int m, int d) {
    return DateToFilterValue(QDate(y, m, d));
}

// Control characters that frame a state-string entry: STX opens it, US separates the name and each
// part after it, and ETX closes it (see Entry).
inline const QChar STX(0x0002);
inline const QChar ETX(0x0003);
inline const QChar US(0x001F);

// Options of a string filter, written "like;noquotes;mask=%[VALUE]%;null=3".
inline void Configure(TStringFilter& f, const QString& options) {
    // Skipping empty parts lets an empty options string, or a trailing ';', configure nothing.
    for (const QString& o : options.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString key = o.section(QLatin1Char('='), 0, 0);
        // The value is everything after the first '=', so further '=' characters survive:
        // "prefix=X = 1 AND " gives the value "X = 1 AND ".
        const QString val = o.mid(key.size() + 1);
        // A key with no '=' gets an empty value; null=N casts N straight to TVhFilterNullOptions,
        // and an unknown key stops the run through qFatal, so a mistyped option in a row cannot
        // pass unnoticed.
        if (key == QLatin1String("like"))
            f.SetExactMatch(false);
        else if (key == QLatin1String("exact"))
            f.SetExactMatch(true);
        else if (key == QLatin1String("noquotes"))
            f.SetUseQuotes(false);
        else if (key == QLatin1String("soundex"))
            f.SetUseSoundex(true);
        else if (key == QLatin1String("multi"))
            f.SetMultipleValues(true);
        else if (key == QLatin1String("mask"))
            f.SetFormatMask(val);
        else if (key == QLatin1String("null"))
            f.SetNullOption(TVhFilterNullOptions(val.toInt()));
        else if (key == QLatin1String("keepempty"))
            f.SetExcludeIfEmpty(false);
        else if (key == QLatin1String("prefix"))
            f.SetFilterStrPrefix(val);
        else if (key == QLatin1String("suffix"))
            f.SetFilterStrSuffix(val);
        else
            qFatal("unknown option %s", qPrintable(key));
    }
}

// Control links that record what the filter does with them.
class TFakeEdit : public IFilterEditControl {
public:
    // Defaults to a plain text edit; other kinds, such as a lookup combo, keep the shown text and
    // the held value apart.
    explicit TFakeEdit(TKind kind = ekText) : FKind(kind) {}
    TKind Kind() const override { return FKind; }
    QString Text() const override { return text; }
    void SetText(const QString& t) override {
        text = t;
        ++setTextCalls;
    }
    // A text edit reports its text as its value, while other kinds report the separately set
    // value, as a combo that shows a description but holds a code.
    QString Value() const override { return FKind == ekText ? text : value; }
    void SetValue(const QString& v) override {
        value = v;
        ++setValueCalls;
    }
    void SetControlEnabled(bool e) override { enabled = e; }
    // Refuses `refused` (as text or value) with `refusal`.
    QString CannotHold(const QString& v, bool asValue) const override {
        // asked is mutable so that this const query can log each question as "value X" or "text
        // X", in the order the filter asked.
        asked << (asValue ? QStringLiteral("value ") : QStringLiteral("text ")) + v;
        return v == refused ? refusal : QString();
    }

    TKind FKind;
    QString text;
    QString value;
    bool enabled = true;
    int setTextCalls = 0;
    int setValueCalls = 0;
    QString refused;
    QString refusal;
    mutable QStringList asked;
};

class TFakeCheck : public IFilterCheckControl {
public:
    bool Checked() const override { return checked; }
    // lastSilent keeps only the latest call's flag, so a test reads it right after the step it
    // checks; setCalls counts every call.
    void SetChecked(bool c, bool silent) override {
        checked = c;
        lastSilent = silent;
        ++setCalls;
    }
    bool checked = false;
    bool lastSilent = false;
    int setCalls = 0;
};

class TFakeDate : public IFilterDateControl {
public:
    // Setting unreadable makes the read throw EConvertError, as a control holding a non-date
    // would, so tests can drive the filter's error path.
    double DateValue() const override {
        if (unreadable)
            throw EConvertError(QStringLiteral("not a date"));
        return value;
    }
    void SetDateValue(double v) override {
        value = v;
        ++setCalls;
    }
    void SetControlEnabled(bool e) override { enabled = e; }
    QString CannotHold(double v) const override {
        // Refuses any negative date, which gives tests one value the control cannot hold without
        // further setup.
        return v < 0 ? QStringLiteral("is before its first date") : QString();
    }
    double value = 0;
    bool unreadable = false;
    bool enabled = true;
    int setCalls = 0;
};

// A string filter that tells when it is freed and what LoadingState was while
// its state values were applied.
class TProbeFilter : public TStringFilter {
public:
    // freed may be null; when it is set, the destructor writes true through it so a test can see
    // that a list deleted the filter, and the bool must outlive the filter.
    TProbeFilter(const QString& name, bool* freed = nullptr) : TStringFilter(name), FFreed(freed) {}
    ~TProbeFilter() override {
        if (FFreed)
            *FFreed = true;
    }
    bool SetStateValue(const QString& Name, const QString& Value) override {
        // Records LoadingState before handing on, one entry per state value applied, so a test can
        // check the flag was set during loading.
        loadingSeen << LoadingState();
        return TStringFilter::SetStateValue(Name, Value);
    }
    QList<bool> loadingSeen;

private:
    bool* FFreed;
};

// The filters of the FI search, as the search frame creates them.
struct TFiList {
    // Filters are created with new and added here, and the tests never delete them; the named
    // pointers below point into this list and are usable only while it lives.
    TFilterList list;
    TStringFilter* fino;
    TStringFilter* reason;
    TDateRangeFilter* date;
    TStringFilter* officer;
    TStringFilter* number;
    TStringFilter* street;

    TFiList() {
        // Every string filter starts as a prefix match and the officer filter is switched to exact
        // afterwards; the group indexes 0, 0, 1, 2, 3, 3 put FINO and REASON together, the date
        // alone, the officer alone, and both street fields together.
        auto make = [&](const QString& name, const QString& title, int group) {
            auto* f = new TStringFilter(name);
            f->SetFieldTitle(title);
            f->SetExactMatch(false);
            f->SetGroupIndex(group);
            list.Add(f);
            return f;
        };
        fino = make(QStringLiteral("FINO"), QStringLiteral("FI Number"), 0);
        reason = make(QStringLiteral("REASON"), QStringLiteral("FI Reason"), 0);
        // The date filter is not a string filter, so it is built by hand with an empty range and
        // group 1, and it is added between REASON and OFFPERNO so that list order follows the
        // groups.
        date = new TDateRangeFilter(QStringLiteral("DATE"), TDateRange{});
        date->SetFieldTitle(QStringLiteral("Date"));
        date->SetGroupIndex(1);
        list.Add(date);
        officer = make(QStringLiteral("OFFPERNO"), QStringLiteral("Officer Name"), 2);
        officer->SetExactMatch(true);
        // The field name is an SQL expression that conditions use verbatim, e.g.
        // (LTRIM(RTRIM(HOUSENU)) LIKE '12%').
        number = make(QStringLiteral("LTRIM(RTRIM(HOUSENU))"), QStringLiteral("Street Number"), 3);
        street = make(QStringLiteral("STREET"), QStringLiteral("Street Name"), 3);
    }
};

// Everything a state string can change, for "nothing changed" checks.
inline QString Snapshot(const TBaseFilterList& list) {
    // Each filter gives one line: the field name, then Enabled, FilterInUse and Modified as digits
    // run together (e.g. FINO|100), then the field string and soundex flag for string filters, and
    // from,to for date range filters.
    QStringList out;
    for (int i = 0; i < list.Count(); ++i) {
        const TFilter* f = list.Items(i);
        QString s = f->FieldName() + QLatin1Char('|') + QString::number(f->Enabled()) +
                    QString::number(f->FilterInUse()) + QString::number(f->Modified());
        if (auto* sf = dynamic_cast<const TStringFilter*>(f))
            s += QLatin1Char('|') + sf->FieldString() + QLatin1Char('|') + QString::number(sf->UseSoundex());
        if (auto* df = dynamic_cast<const TBaseDateRangeFilter*>(f))
            s += QStringLiteral("|%1,%2").arg(df->FieldDateRange().FromDate).arg(df->FieldDateRange().ToDate);
        out << s;
    }
    return out.join(QLatin1Char('\n'));
}

inline QString Entry(const QString& name, const QStringList& pairs) {
    // Entry("FINO", {"a", "b"}) gives STX FINO US a US b ETX; an empty pairs list still leaves one
    // US after the name.
    return STX + name + US + pairs.join(US) + ETX;
}
