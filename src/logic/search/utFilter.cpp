/*
 * Builds the SQL conditions, the readable summaries and the saved-state strings of search filters.
 * TFilter holds the shared part: the enabled flag, the modified flag with the snapshot used for
 * undo, the null option that wraps a condition, and the Name=Value state format. A state is
 * handled in two passes: CheckStateValue validates every pair before SetStateValue applies any.
 * TStringFilter turns a text into an equality, a prefix LIKE, a SOUNDEX test, an IN list or a mask
 * pattern, quoted through the dialect. The date range filters turn two day-numbered values into
 * BETWEEN. Dates are doubles counting days from 30 December 1899, with the time of day as a
 * fraction.
 */
#include "logic/search/utFilter.h"

#include "core/utClock.h"
#include "core/utDateFormat.h"
#include "db/VhBackend.h"
#include "db/VhDialect.h"
#include "db/VhMSAccess.h"
#include "db/VhSQLDatabase.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------
// Dates and state-string helpers

namespace {

// Day zero of every filter date value, built on first use as a function-local static.
const QDate& DateBase() {
    static const QDate base(1899, 12, 30);
    return base;
}

// The longest title passed to SetFieldTitle in the process. SummaryLine uses it to line up the
// colons of all filters. It only grows until ResetMaxFieldTitleLength sets it back to 0.
int g_maxFieldTitleLength = 0;

QString FormatRangeDate(double value) {
    return FormatShortDate(FilterValueToDate(value));
}

QString Quoted(const QString& s) {
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// "D800": a UTF-16 code unit in four upper-case hexadecimal digits.
QString CodeUnitHex(QChar c) {
    // U+D800 gives "d800" from number(), upper-cased to "D800"; U+001F gives "1f", which becomes
    // "001F".
    return QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

// The user's text as a LIKE pattern in which only % and _ are wildcards: the
// text between them goes through the dialect's escaping.  `escaped` tells
// whether anything had to be escaped (the dialect's ESCAPE clause is needed).
QString LikeValue(const QString& value, const TVhDialect& dialect, bool* escaped) {
    // Wildcards are copied as they are and never passed to EscapeLike. For "50%_x" the dialect
    // escapes "50", "" and "x" in turn, with "%" and "_" kept between them.
    QString out;
    QString chunk;
    for (QChar c : value) {
        if (c == u'%' || c == u'_') {
            out += dialect.EscapeLike(chunk);
            out += c;
            chunk.clear();
        } else {
            chunk += c;
        }
    }
    out += dialect.EscapeLike(chunk);
    *escaped = out != value;
    return out;
}

} // namespace

// The top of the value range. A ToDate at or above it is shown as an open end ("After ...") by
// DisplayText. The fraction is the last millisecond of a day on the scale of
// DateTimeToFilterValue.
const double MaxFilterDateTimeValue = 2958465.0 + 86399999.0 / 86400000.0;

double DateToFilterValue(const QDate& d) {
    // An invalid date gives 0, which the range filters read as an end that is not given. For
    // example, 1 January 1900 gives 2.
    return d.isValid() ? double(DateBase().daysTo(d)) : 0.0;
}

double DateTimeToFilterValue(const QDateTime& dt) {
    if (!dt.isValid())
        return 0.0;
    // Noon of 31 December 1899 gives 1 + 43200000/86400000 = 1.5.
    return double(DateBase().daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

QDate FilterValueToDate(double value) {
    // trunc drops the time of day, rounding toward zero, so 1.5 gives 31 December 1899.
    return DateBase().addDays(qint64(std::trunc(value)));
}

// Returns the top-level entries: the text between an opening FilterStateEntryStart and its
// matching FilterStateEntryEnd. Nested markers are kept inside the entry, text outside any entry
// is dropped, and unbalanced markers throw.
QStringList SplitFilterListState(const QString& state) {
    QStringList entries;
    QString current;
    int depth = 0;
    for (QChar c : state) {
        if (c == FilterStateEntryStart) {
            if (depth == 0)
                current.clear();
            else
                current += c;
            ++depth;
        } else if (c == FilterStateEntryEnd) {
            if (depth == 0)
                throw EConvertError(
                    QStringLiteral("The search state is not valid: it closes an entry (U+0003) "
                                   "that was never opened."));
            if (depth == 1)
                entries << current;
            else
                current += c;
            --depth;
        } else if (depth > 0) {
            current += c;
        }
    }
    if (depth != 0)
        throw EConvertError(QStringLiteral("The search state is not valid: it ends inside an entry "
                                           "(an entry opened with U+0002 is not closed with U+0003)."));
    return entries;
}

// Splits at FilterStateSeparator only outside entries. Entry markers stay in the pieces, so a
// nested state survives whole, and a separator inside an entry is kept as text. Empty pieces are
// dropped.
QStringList SplitFilterState(const QString& state) {
    QStringList pieces;
    QString current;
    int depth = 0;
    for (QChar c : state) {
        if (c == FilterStateEntryStart) {
            ++depth;
            current += c;
        } else if (c == FilterStateEntryEnd) {
            if (depth == 0)
                throw EConvertError(
                    QStringLiteral("The filter state is not valid: it closes an entry (U+0003) "
                                   "that was never opened."));
            --depth;
            current += c;
        } else if (c == FilterStateSeparator && depth == 0) {
            if (!current.isEmpty())
                pieces << current;
            current.clear();
        } else {
            current += c;
        }
    }
    if (depth != 0)
        throw EConvertError(QStringLiteral("The filter state is not valid: it ends inside a nested entry "
                                           "(U+0002 without U+0003)."));
    if (!current.isEmpty())
        pieces << current;
    return pieces;
}

// Runs the same depth count as SplitFilterState. The result is true only when every end closes an
// earlier start, every start is closed, and no separator stands outside an entry. Such a text
// stays one piece when split back.
bool IsFilterStateSafe(const QString& text) {
    int depth = 0;
    for (QChar c : text) {
        if (c == FilterStateEntryStart) {
            ++depth;
        } else if (c == FilterStateEntryEnd) {
            if (--depth < 0)
                return false;
        } else if (c == FilterStateSeparator && depth == 0) {
            return false;
        }
    }
    return depth == 0;
}

// Returns an empty string for acceptable text, else a phrase that CriterionError puts into its
// message. A high surrogate followed by a low one is skipped as one character. Any other
// surrogate, lone high or lone low, is reported with its code unit.
QString UnsafeTextFault(const QString& text) {
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.isNull())
            return QStringLiteral("a NUL character (U+0000)");
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            ++i; // a pair: one character
            continue;
        }
        if (c.isSurrogate())
            return QStringLiteral("a broken character (a lone UTF-16 surrogate, U+%1)").arg(CodeUnitHex(c));
    }
    return QString();
}

QString ShownFilterValue(const QString& text) {
    // Counts characters, not code units; after 40 the rest is cut and "..." is appended. Control
    // characters, DEL and lone surrogates are written as their code, so a tab shows as <U+0009>.
    constexpr int MaxShown = 40; // characters (a surrogate pair is one)
    QString out;
    int shown = 0;
    int i = 0;
    const int n = int(text.size());
    for (; i < n && shown < MaxShown; ++i, ++shown) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.isSurrogate()) {
            out += QStringLiteral("<U+%1>").arg(CodeUnitHex(c));
        } else {
            out += c;
        }
    }
    if (i < n)
        out += QStringLiteral("...");
    return Quoted(out);
}

// Accepts exactly "1" or "0", or True and False in any letter case. Anything else, such as " 1" or
// "yes", throws, with `what` naming the value.
bool FilterStateBool(const QString& value, const QString& what) {
    if (value == QLatin1String("1") || value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (value == QLatin1String("0") || value.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    throw EConvertError(
        QStringLiteral("%1 is not a Boolean value (1, 0, True or False) for %2.").arg(Quoted(value), what));
}

// ---------------------------------------------------------------------------
// TFilter

TFilter::TFilter(const QString& sFieldName) : FFieldName(sFieldName), FFieldTitle(sFieldName) {}

TFilter::~TFilter() = default;

// Clearing the flag is the commit point: the current enabled flag and the subclass's value are
// copied as the state UndoChanges returns to.
void TFilter::SetModified(bool Value) {
    FModified = Value;
    if (!Value) {
        FOldEnabled = FEnabled;
        SnapshotValue();
    }
}

void TFilter::SetEnabled(bool Value) {
    // Every call marks the filter modified, even when the flag keeps its value.
    FEnabled = Value;
    SetModified(true);
}

void TFilter::SetFieldName(const QString& Value) {
    // The title follows the field name only while it is empty, so a title set earlier is kept.
    FFieldName = Value;
    if (FFieldTitle.isEmpty())
        FFieldTitle = Value;
}

void TFilter::SetFieldTitle(const QString& Value) {
    FFieldTitle = Value;
    // The maximum is process-wide and never shrinks here, so a shorter title set later keeps the
    // wider alignment.
    g_maxFieldTitleLength = std::max(g_maxFieldTitleLength, int(Value.size()));
}

int TFilter::MaxFieldTitleLength() {
    return g_maxFieldTitleLength;
}

void TFilter::ResetMaxFieldTitleLength() {
    g_maxFieldTitleLength = 0;
}

void TFilter::SetEnabledCheckBox(std::unique_ptr<IFilterCheckControl> Value) {
    FEnabledCheckBox = std::move(Value);
}

QString TFilter::SummaryLine(const QString& Text) const {
    // Pads the title to the longest title plus two blanks. With a longest title of 10, "Name" (4)
    // gets 8 blanks before ": ".
    const int blanks = std::max(0, g_maxFieldTitleLength - int(FFieldTitle.size()) + 2);
    return FFieldTitle + QString(blanks, QLatin1Char(' ')) + QStringLiteral(": ") + Text;
}

QString TFilter::ApplyNullOption(const QString& Condition) const {
    const QString& f = FFieldName;
    // IgnoreNulls keeps the condition. The _Only options replace it with a bare null test. The _Or
    // options keep it and also admit rows whose field is null or not null.
    switch (FNullOption) {
    case fnoIgnoreNulls:
        return Condition;
    case fnoIsNull_Only:
        return QStringLiteral("(") + f + QStringLiteral(" IS NULL)");
    case fnoIsNotNull_Only:
        return QStringLiteral("(") + f + QStringLiteral(" IS NOT NULL)");
    case fnoIsNull_Or:
        return QStringLiteral("(") + Condition + QStringLiteral(" OR (") + f + QStringLiteral(" IS NULL))");
    case fnoIsNotNull_Or:
        return QStringLiteral("(") + Condition + QStringLiteral(" OR (") + f +
               QStringLiteral(" IS NOT NULL))");
    }
    return Condition;
}

// Every subclass state string begins with this pair.
QString TFilter::BaseStateStr() const {
    return QStringLiteral("Enabled=") + (FEnabled ? QLatin1Char('1') : QLatin1Char('0'));
}

QString TFilter::StateStr() const {
    return BaseStateStr();
}

// Always throws, so callers continue as if the bad input cannot get past it. The message names the
// field, not the title.
void TFilter::StateError(const QString& Message) const {
    throw EConvertError(QStringLiteral("The search state of the filter %1 is not valid: %2")
                            .arg(Quoted(FFieldName), Message));
}

// Names the filter by its title, the name users see.
void TFilter::CriterionError(const QString& ShownValue, const QString& Why) const {
    throw EConvertError(
        QStringLiteral("The criterion %1 holds %2, which %3.").arg(Quoted(FFieldTitle), ShownValue, Why));
}

// A split failure is thrown again with the filter's name. Each piece gives one pair, in order, and
// a piece with no '=' or an empty name throws. Because values come from the first piece of the
// same name, "Enabled=1" followed by "ENABLED=0" gives two pairs, both valued 1.
QList<TFilter::TStatePair> TFilter::ParseStatePairs(const QString& Value) const {
    QStringList pieces;
    try {
        pieces = SplitFilterState(Value);
    } catch (const EConvertError& e) {
        StateError(e.Message());
    }
    QList<TStatePair> pairs;
    for (const QString& piece : pieces) {
        const int eq = piece.indexOf(QLatin1Char('='));
        if (eq <= 0)
            StateError(QStringLiteral("%1 is not a pair Name=Value.").arg(Quoted(piece)));
        const QString name = piece.left(eq);
        // Each piece is applied with the value of the first piece that bears its name.
        QString value;
        for (const QString& other : pieces) {
            const int e = other.indexOf(QLatin1Char('='));
            if (e > 0 && other.left(e).compare(name, Qt::CaseInsensitive) == 0) {
                value = other.mid(e + 1);
                break;
            }
        }
        pairs.append({name, value});
    }
    return pairs;
}

// Validation only: nothing is assigned.
void TFilter::CheckStateStr(const QString& Value) const {
    for (const TStatePair& p : ParseStatePairs(Value))
        CheckStateValue(p.Name, p.Value);
}

void TFilter::SetStateStr(const QString& Value) {
    // Every pair is checked before any is applied, so a state with one bad value changes nothing.
    // FLoadingState is raised while applying and lowered again even when a setter throws.
    const QList<TStatePair> pairs = ParseStatePairs(Value);
    for (const TStatePair& p : pairs)
        CheckStateValue(p.Name, p.Value);
    FLoadingState = true;
    try {
        for (const TStatePair& p : pairs)
            SetStateValue(p.Name, p.Value);
    } catch (...) {
        FLoadingState = false;
        throw;
    }
    FLoadingState = false;
}

bool TFilter::SetStateValue(const QString& Name, const QString& Value) {
    // Returns true when the name was handled. Overrides try their own names first and fall back
    // here; an unknown name returns false.
    if (Name.compare(QLatin1String("ENABLED"), Qt::CaseInsensitive) == 0) {
        SetEnabled(FilterStateBool(Value, QStringLiteral("Enabled")));
        return true;
    }
    return false;
}

void TFilter::CheckStateValue(const QString& Name, const QString& Value) const {
    if (Name.compare(QLatin1String("ENABLED"), Qt::CaseInsensitive) == 0) {
        try {
            FilterStateBool(Value, QStringLiteral("Enabled"));
        } catch (const EConvertError& e) {
            StateError(e.Message());
        }
        return;
    }
    // Any name not taken by this class or an override is an error, so unknown names are refused in
    // the check pass.
    StateError(QStringLiteral("it has no value named %1.").arg(Quoted(Name)));
}

void TFilter::UndoChanges() {
    // SetEnabled marks the filter modified; SetModified(false) then takes a new snapshot from the
    // restored values.
    SetEnabled(FOldEnabled);
    RestoreValue();
    SetModified(false);
}

void TFilter::UpdateFromControls() {
    // The callback runs first. Then a bound check box overrides the enabled flag, and FFilterInUse
    // takes the value read from it.
    if (OnUpdateFromControls)
        OnUpdateFromControls(this);
    if (FEnabledCheckBox) {
        SetEnabled(FEnabledCheckBox->Checked());
        FFilterInUse = FEnabled;
    }
}

void TFilter::UpdateControls() {
    if (OnUpdateControls)
        OnUpdateControls(this);
    // The box is written only while FFilterInUse is set; UpdateFromControls clears it when it
    // reads an unchecked box.
    if (FEnabledCheckBox && FFilterInUse)
        FEnabledCheckBox->SetChecked(FEnabled, false);
}

void TFilter::SetEnabledToDefault() {
    SetEnabled(FDefaultEnabled);
}

void TFilter::SetGroupsEnabledToDefault(const QList<int>& GroupIndexes) {
    // Only a filter whose group index is in the list goes back to its default enabled flag.
    if (GroupIndexes.contains(FGroupIndex))
        SetEnabledToDefault();
}

void TFilter::SetEnabledCheckBoxToDefault(bool UseDefault) {
    // With UseDefault false the box is unchecked whatever the default; the filter's own flag is
    // not changed.
    if (FEnabledCheckBox)
        FEnabledCheckBox->SetChecked(UseDefault ? FDefaultEnabled : false, true);
}

// ---------------------------------------------------------------------------
// TStringFilter

TStringFilter::TStringFilter(const QString& sFieldName, const QString& sDefaultString)
    : TFilter(sFieldName), FOldString(sDefaultString), FFieldString(sDefaultString),
      FDefaultString(sDefaultString) {}

void TStringFilter::SetEnabled(bool Value) {
    TFilter::SetEnabled(Value);
    // The bound edit follows the enabled flag only when control properties may be set.
    if (FCanSetControlProperties && FCustomEdit)
        FCustomEdit->SetControlEnabled(Value);
}

void TStringFilter::SetFieldString(const QString& Value) {
    FFieldString = Value;
    SetModified(true);
}

bool TStringFilter::UseSoundex() const {
    // A bound soundex box takes precedence over the stored flag, which is used only when no box is
    // bound.
    return FSoundexCheckBox ? FSoundexCheckBox->Checked() : FUseSoundex;
}

void TStringFilter::SetUseSoundex(bool Value) {
    // Stores the flag and also checks or unchecks a bound box.
    FUseSoundex = Value;
    if (FSoundexCheckBox)
        FSoundexCheckBox->SetChecked(Value, true);
}

void TStringFilter::SetCustomEdit(std::unique_ptr<IFilterEditControl> Value) {
    FCustomEdit = std::move(Value);
    // A newly bound edit is enabled or disabled at once to match the filter.
    if (FCustomEdit)
        FCustomEdit->SetControlEnabled(Enabled());
}

void TStringFilter::SetSoundexCheckBox(std::unique_ptr<IFilterCheckControl> Value) {
    FSoundexCheckBox = std::move(Value);
}

bool TStringFilter::ReadsControlValue() const {
    // The control's value, rather than its text, is read and written only for a lookup filter
    // whose edit is not of the text kind.
    return FUseLookupValue && FCustomEdit && FCustomEdit->Kind() != IFilterEditControl::ekText;
}

QString TStringFilter::NumberOrRaise(const QString& Text) const {
    // Accepts an optional sign with digits and an optional fraction, or a fraction with a leading
    // dot. "12", "-3." and ".5" pass; "1e3", "1,000" and an empty text throw. The trimmed text is
    // returned, ready to go into SQL as it is.
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    const QString t = Text.trimmed();
    if (!number.match(t).hasMatch())
        throw EConvertError(QStringLiteral("%1 is not a number (the filter %2 accepts only numbers).")
                                .arg(Quoted(Text), Quoted(FieldTitle())));
    return t;
}

QString TStringFilter::LikeCondition(const TVhDialect& Dialect, const QString& Pattern, bool Escaped) const {
    // Adds the dialect's ESCAPE clause only when LikeValue reported escaping.
    return FieldName() + QStringLiteral(" LIKE ") + Dialect.QuoteLiteral(Pattern) +
           (Escaped ? Dialect.LikeEscapeClause() : QString());
}

// FieldString read as a list of values: items separated by commas, each either
// a quoted SQL string ('it''s') or a bare text (trimmed).  Every item is quoted
// again through the dialect (or, with UseQuotes false, must be a number).
QString TStringFilter::InCondition(const TVhDialect& Dialect) const {
    const QString& v = FFieldString;
    QStringList items;
    int i = 0;
    const int n = int(v.size());
    auto listError = [&](const QString& why) {
        throw EConvertError(QStringLiteral("The list of values %1 of the filter %2 cannot be read: %3")
                                .arg(Quoted(v), Quoted(FieldTitle()), why));
    };
    // For the text 'O''Hara', Smith, ,x the items are O'Hara, Smith and x, each quoted by the
    // dialect. The blank item between the last two commas is skipped.
    while (i < n) {
        while (i < n && v[i].isSpace())
            ++i;
        if (i >= n)
            break;
        if (v[i] == u'\'') {
            QString item;
            int j = i + 1;
            bool closed = false;
            while (j < n) {
                if (v[j] == u'\'') {
                    // A doubled quote inside a quoted value stands for one quote and does not
                    // close the value.
                    if (j + 1 < n && v[j + 1] == u'\'') {
                        item += u'\'';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                item += v[j++];
            }
            if (!closed)
                listError(QStringLiteral("a quoted value is not closed."));
            while (j < n && v[j].isSpace())
                ++j;
            // After a closing quote only blanks may come before the comma or the end.
            if (j < n && v[j] != u',')
                listError(QStringLiteral("text follows a quoted value."));
            // With FUseQuotes false every item must pass NumberOrRaise, so a quoted 'abc' still
            // throws.
            items << (FUseQuotes ? Dialect.QuoteLiteral(item) : NumberOrRaise(item));
            i = j + 1;
        } else {
            int j = v.indexOf(QLatin1Char(','), i);
            if (j < 0)
                j = n;
            const QString item = v.mid(i, j - i).trimmed();
            if (!item.isEmpty())
                items << (FUseQuotes ? Dialect.QuoteLiteral(item) : NumberOrRaise(item));
            i = j + 1;
        }
    }
    // An empty or all-blank list throws instead of producing IN ().
    if (items.isEmpty())
        listError(QStringLiteral("it holds no value."));
    return FieldName() + QStringLiteral(" IN (") + items.join(QStringLiteral(", ")) + QLatin1Char(')');
}

bool TStringFilter::HasCondition() const {
    // There is no condition only when the text is empty and either empty values are excluded or
    // the match is not exact. An empty text with an exact match and without ExcludeIfEmpty still
    // filters for empty or null values.
    return !(FFieldString.isEmpty() && (FExcludeIfEmpty || !FExactMatch));
}

QString TStringFilter::FilterStr(const TVhDialect& Dialect) const {
    if (!HasCondition())
        return QString();
    const QString& v = FFieldString;
    const QString& f = FieldName();
    // Refused before any SQL is made of it.
    const QString unsafe = UnsafeTextFault(v);
    if (!unsafe.isEmpty())
        CriterionError(ShownFilterValue(v), QStringLiteral("has ") + unsafe);
    QString c;
    // The mask takes precedence over the other modes. Every [VALUE] is replaced by the escaped
    // text, or by % for an empty text, so a mask %[VALUE]% with "ab" gives LIKE '%ab%'.
    if (!FFormatMask.isEmpty()) {
        bool escaped = false;
        const QString value = v.isEmpty() ? QStringLiteral("%") : LikeValue(v, Dialect, &escaped);
        QString pattern = FFormatMask;
        pattern.replace(QStringLiteral("[VALUE]"), value);
        c = LikeCondition(Dialect, pattern, escaped);
    } else if (FMultipleValues) {
        c = InCondition(Dialect);
    } else {
        const bool soundex = UseSoundex();
        if (v.isEmpty() && soundex) {
            // An empty text with soundex matches every non-null value through LIKE '%', plus the
            // null ones.
            c = QStringLiteral("(") + f + QStringLiteral(" LIKE ") +
                Dialect.QuoteLiteral(QStringLiteral("%")) + QStringLiteral(") OR (") + f +
                QStringLiteral(" IS NULL)");
        } else if (v.isEmpty()) {
            // Without quotes an empty text is not compared with '', so only nulls match.
            c = FUseQuotes
                    ? QStringLiteral("(") + f + QStringLiteral(" = ") + Dialect.QuoteLiteral(QString()) +
                          QStringLiteral(") or (") + f + QStringLiteral(" IS NULL)")
                    : f + QStringLiteral(" IS NULL");
        } else if (soundex) {
            const QString w = FUseQuotes ? Dialect.QuoteLiteral(v) : NumberOrRaise(v);
            c = QStringLiteral("SOUNDEX(") + f + QStringLiteral(") = SOUNDEX(") + w + QLatin1Char(')');
        } else if (!FExactMatch) {
            // A prefix match.  A pattern is text, so it is quoted also for a
            // filter without quotes (whose value must still be a number).
            bool escaped = false;
            // The user's own % and _ stay wildcards, so "Sm_th" becomes the pattern "Sm_th%".
            const QString pattern =
                LikeValue(FUseQuotes ? v : NumberOrRaise(v), Dialect, &escaped) + QLatin1Char('%');
            c = LikeCondition(Dialect, pattern, escaped);
        } else {
            c = f + QStringLiteral(" = ") + (FUseQuotes ? Dialect.QuoteLiteral(v) : NumberOrRaise(v));
        }
        // The null option wraps each plain condition, but not the mask pattern or the IN list.
        c = ApplyNullOption(c);
    }
    // The prefix and suffix hooks sit inside the outer parentheses, around the condition.
    return QLatin1Char('(') + FilterStrPrefix() + c + FilterStrSuffix() + QLatin1Char(')');
}

QString TStringFilter::StateStr() const {
    // The value is stored unchanged between separators, so a value that would split wrongly is
    // refused rather than saved.
    if (!IsFilterStateSafe(FFieldString))
        throw EConvertError(QStringLiteral("The value of the filter %1 holds control characters that a saved "
                                           "search cannot keep.")
                                .arg(Quoted(FieldTitle())));
    // Produces Enabled, FieldString and UseSoundex pairs, in that order, joined by
    // FilterStateSeparator.
    return BaseStateStr() + FilterStateSeparator + QStringLiteral("FieldString=") + FFieldString +
           FilterStateSeparator + QStringLiteral("UseSoundex=") +
           (UseSoundex() ? QLatin1Char('1') : QLatin1Char('0'));
}

QString TStringFilter::DisplayText() const {
    // The text shown by a bound edit takes precedence over FDisplayValue.
    return FCustomEdit ? FCustomEdit->Text() : FDisplayValue;
}

QString TStringFilter::Summary() const {
    // Mirrors HasCondition: nothing is summarised when the filter would give no condition.
    if (FFieldString.isEmpty() && !(!FExcludeIfEmpty && FExactMatch))
        return QString();
    QString text = DisplayText();
    if (UseSoundex())
        text += QStringLiteral(" (soundex)");
    return SummaryLine(text);
}

bool TStringFilter::SetStateValue(const QString& Name, const QString& Value) {
    if (Name.compare(QLatin1String("FIELDSTRING"), Qt::CaseInsensitive) == 0) {
        SetFieldString(Value);
        return true;
    }
    if (Name.compare(QLatin1String("USESOUNDEX"), Qt::CaseInsensitive) == 0) {
        SetUseSoundex(FilterStateBool(Value, QStringLiteral("UseSoundex")));
        return true;
    }
    return TFilter::SetStateValue(Name, Value);
}

void TStringFilter::CheckStateValue(const QString& Name, const QString& Value) const {
    if (Name.compare(QLatin1String("FIELDSTRING"), Qt::CaseInsensitive) == 0) {
        // The value must reach the search as it is: usable in a condition,
        // and kept by the bound control (the search reads it back from there).
        const QString unsafe = UnsafeTextFault(Value);
        if (!unsafe.isEmpty())
            CriterionError(ShownFilterValue(Value), QStringLiteral("has ") + unsafe);
        if (FCustomEdit) {
            // An empty answer means the bound edit can take the value.
            const QString why = FCustomEdit->CannotHold(Value, ReadsControlValue());
            if (!why.isEmpty())
                CriterionError(ShownFilterValue(Value), why);
        }
        return;
    }
    if (Name.compare(QLatin1String("USESOUNDEX"), Qt::CaseInsensitive) == 0) {
        try {
            FilterStateBool(Value, QStringLiteral("UseSoundex"));
        } catch (const EConvertError& e) {
            StateError(e.Message());
        }
        return;
    }
    TFilter::CheckStateValue(Name, Value);
}

void TStringFilter::ResetValue() {
    // Both go through their setters, so the filter is marked modified and a bound soundex box is
    // updated.
    SetFieldString(FDefaultString);
    SetUseSoundex(FDefaultUseSoundex);
}

void TStringFilter::UpdateFromControls() {
    TFilter::UpdateFromControls();
    if (FCustomEdit)
        SetFieldString(ReadsControlValue() ? FCustomEdit->Value() : FCustomEdit->Text());
    if (FSoundexCheckBox)
        FUseSoundex = FSoundexCheckBox->Checked();
}

void TStringFilter::UpdateControls() {
    TFilter::UpdateControls();
    // When control properties may not be set, the base class still runs, but no edit or soundex
    // box is written.
    if (!FCanSetControlProperties)
        return;
    if (FCustomEdit) {
        if (ReadsControlValue())
            FCustomEdit->SetValue(FFieldString);
        else
            FCustomEdit->SetText(FFieldString);
    }
    if (FSoundexCheckBox)
        FSoundexCheckBox->SetChecked(UseSoundex(), true);
}

// ---------------------------------------------------------------------------
// TBaseDateRangeFilter

TBaseDateRangeFilter::TBaseDateRangeFilter(const QString& sFieldName, const TDateRange& drDefaultDateRange)
    : TFilter(sFieldName), FOldDateRange(drDefaultDateRange), FFieldDateRange(drDefaultDateRange),
      FDefaultDateRange(drDefaultDateRange) {}

namespace {
TDateRange CurrentYear() {
    // The default range runs from 1 January to 31 December of the clock's current year, both with
    // no time of day.
    const int year = Clock().Today().year();
    return {DateToFilterValue(QDate(year, 1, 1)), DateToFilterValue(QDate(year, 12, 31))};
}
} // namespace

TBaseDateRangeFilter::TBaseDateRangeFilter(const QString& sFieldName)
    : TBaseDateRangeFilter(sFieldName, CurrentYear()) {}

void TBaseDateRangeFilter::SetFieldDateRange(const TDateRange& Value) {
    TDateRange n = Value;
    const TDateRange& o = FFieldDateRange;
    // A reversed range collapses to one day: if only the To end moved, From follows it; otherwise
    // To follows From. With an old range of 10..20, a new 10..5 gives 5..5 and a new 25..20 gives
    // 25..25.
    if (n.FromDate > n.ToDate) {
        if (n.ToDate != o.ToDate && n.FromDate == o.FromDate)
            n.FromDate = n.ToDate;
        else
            n.ToDate = n.FromDate;
    }
    AssignDateRange(n);
}

void TBaseDateRangeFilter::AssignDateRange(const TDateRange& Value) {
    FFieldDateRange = Value;
    SetModified(true);
}

bool TBaseDateRangeFilter::HasCondition() const {
    // Without dates there is no condition, whatever the null option.
    return FFieldDateRange.FromDate != 0 || FFieldDateRange.ToDate != 0;
}

QString TBaseDateRangeFilter::FilterStr(const TVhDialect& Dialect) const {
    if (!HasCondition())
        return QString();
    // Only dates are passed to the dialect, so any time of day in the values is dropped and both
    // ends are whole days.
    const QString c =
        QLatin1Char('(') + FilterStrPrefix() + FieldName() + QStringLiteral(" BETWEEN ") +
        Dialect.DateLiteral(FilterValueToDate(FFieldDateRange.FromDate)) + QStringLiteral(" AND ") +
        Dialect.DateLiteral(FilterValueToDate(FFieldDateRange.ToDate)) + FilterStrSuffix() + QLatin1Char(')');
    // Here the null option wraps the condition already in its parentheses, prefix and suffix
    // included.
    return ApplyNullOption(c);
}

QString TBaseDateRangeFilter::StateStr() const {
    // An end of 0 is written as the base date, which ParseStateRange reads back as 0.
    return BaseStateStr() + FilterStateSeparator + QStringLiteral("FieldDateRange=") +
           FormatRangeDate(FFieldDateRange.FromDate) + QLatin1Char(',') +
           FormatRangeDate(FFieldDateRange.ToDate);
}

QString TBaseDateRangeFilter::DisplayText() const {
    const TDateRange& r = FFieldDateRange;
    if (r.FromDate == 0 && r.ToDate == 0)
        return QString();
    // From at or below 0 means an open start; this is checked after the case where both ends are
    // zero.
    if (r.FromDate <= 0)
        return QStringLiteral("Before ") + FormatRangeDate(r.ToDate);
    if (r.ToDate >= MaxFilterDateTimeValue)
        return QStringLiteral("After ") + FormatRangeDate(r.FromDate);
    // Ends on the same day are shown as one date.
    if (std::trunc(r.FromDate) == std::trunc(r.ToDate))
        return FormatRangeDate(r.FromDate);
    return FormatRangeDate(r.FromDate) + QStringLiteral(" to ") + FormatRangeDate(r.ToDate);
}

QString TBaseDateRangeFilter::Summary() const {
    if (FFieldDateRange.FromDate == 0 && FFieldDateRange.ToDate == 0)
        return QString();
    return SummaryLine(DisplayText());
}

TDateRange TBaseDateRangeFilter::ParseStateRange(const QString& Value) const {
    // Splits at the first comma. A blank side reads as 0, an end not given, so a value that starts
    // with a comma is open at the start.
    const int comma = Value.indexOf(QLatin1Char(','));
    if (comma < 0)
        StateError(QStringLiteral("%1 is not a date range (From,To) for FieldDateRange.").arg(Quoted(Value)));
    auto readDate = [&](const QString& text) -> double {
        if (text.trimmed().isEmpty())
            return 0; // this end is not given
        const QDate d = ParseShortDate(text);
        if (!d.isValid())
            StateError(QStringLiteral("%1 is not a date in the format %2 for FieldDateRange.")
                           .arg(Quoted(text), ShortDateFormat()));
        return DateToFilterValue(d);
    };
    return {readDate(Value.left(comma)), readDate(Value.mid(comma + 1))};
}

bool TBaseDateRangeFilter::SetStateValue(const QString& Name, const QString& Value) {
    if (Name.compare(QLatin1String("FIELDDATERANGE"), Qt::CaseInsensitive) == 0) {
        SetFieldDateRange(ParseStateRange(Value));
        return true;
    }
    return TFilter::SetStateValue(Name, Value);
}

void TBaseDateRangeFilter::CheckStateValue(const QString& Name, const QString& Value) const {
    if (Name.compare(QLatin1String("FIELDDATERANGE"), Qt::CaseInsensitive) == 0) {
        // Parses first, throwing on a bad date, then asks the subclass whether its controls can
        // hold both ends.
        CheckRangeHeld(ParseStateRange(Value), Value);
        return;
    }
    TFilter::CheckStateValue(Name, Value);
}

void TBaseDateRangeFilter::ResetValue() {
    // The default is assigned as it is, without the reversed-range correction of
    // SetFieldDateRange.
    AssignDateRange(FDefaultDateRange);
}

// ---------------------------------------------------------------------------
// TDateRangeFilter

void TDateRangeFilter::SetEnabled(bool Value) {
    TBaseDateRangeFilter::SetEnabled(Value);
    // Each bound picker follows the enabled flag.
    if (FFromDatePicker)
        FFromDatePicker->SetControlEnabled(Value);
    if (FToDatePicker)
        FToDatePicker->SetControlEnabled(Value);
}

void TDateRangeFilter::SetFromDatePicker(std::unique_ptr<IFilterDateControl> Value) {
    FFromDatePicker = std::move(Value);
    if (FFromDatePicker)
        FFromDatePicker->SetControlEnabled(Enabled());
}

void TDateRangeFilter::SetToDatePicker(std::unique_ptr<IFilterDateControl> Value) {
    FToDatePicker = std::move(Value);
    if (FToDatePicker)
        FToDatePicker->SetControlEnabled(Enabled());
}

void TDateRangeFilter::CheckRangeHeld(const TDateRange& Range, const QString& Value) const {
    // Each bound picker checks its own end and unbound ones are skipped; the first refusal throws.
    for (const auto& [picker, date] :
         {std::pair{FFromDatePicker.get(), Range.FromDate}, std::pair{FToDatePicker.get(), Range.ToDate}}) {
        if (!picker)
            continue;
        const QString why = picker->CannotHold(date);
        if (!why.isEmpty())
            CriterionError(ShownFilterValue(Value), why);
    }
}

void TDateRangeFilter::WriteDatesToControls() {
    const TDateRange r = FieldDateRange();
    // Uses both pickers without a null check, so callers make sure both are bound.
    FFromDatePicker->SetDateValue(r.FromDate);
    FToDatePicker->SetDateValue(r.ToDate);
}

void TDateRangeFilter::UpdateControls() {
    TBaseDateRangeFilter::UpdateControls();
    if (FFromDatePicker && FToDatePicker)
        WriteDatesToControls();
}

void TDateRangeFilter::UpdateFromControls() {
    TBaseDateRangeFilter::UpdateFromControls();
    if (!FFromDatePicker || !FToDatePicker)
        return;
    // Kept so a failed read can restore the range.
    const TDateRange remembered = FieldDateRange();
    try {
        TDateRange n;
        n.FromDate = FFromDatePicker->DateValue();
        n.ToDate = FToDatePicker->DateValue();
        // Goes through SetFieldDateRange, so a reversed pair read from the pickers collapses to
        // one day.
        SetFieldDateRange(n);
    } catch (const std::exception&) {
        // An unreadable date leaves the range as it was.
        AssignDateRange(remembered);
        // The pickers are overwritten with the restored range, so they stop showing the unreadable
        // date.
        WriteDatesToControls();
    }
}
