#pragma once
// Search filters.
//
// A filter turns one search criterion (a text, a code picked from a list, a
// date range) into an SQL condition, a one-line summary for people and a state
// string that a saved search stores.  A filter list joins the conditions of its
// filters into one WHERE condition and writes it into the statement of the
// list query.  The classes know nothing of the tables searched: the search
// frame creates the filters with the column names.
//
// Values reach the condition text only through the dialect's quoting function
// (TVhDialect::QuoteLiteral); dates only through its date literal, never as
// locale text.  A value of a LIKE comparison keeps % and _ as the user's
// wildcards; every other character of it matches itself on every back end
// (the dialect escapes the characters its LIKE would otherwise treat as
// special, and adds its ESCAPE clause when it escaped one).  A filter whose
// UseQuotes is false accepts only a number.  FieldName, FormatMask and the
// condition prefix and suffix are the program's own SQL text and are written
// as they are.
//
// Controls are bound through the small interfaces below, so the logic stays
// free of widgets; uiFilterControls.h has the implementations for Qt widgets.
// A filter owns the control links bound to it (not the widgets).
//
// State strings (what saved searches store) use three control characters:
// U+0002 opens an entry, U+0003 closes it, U+001F separates fields.  A filter
// state is "Enabled=1" followed by the filter's own pairs; a list state is one
// entry per enabled filter that gives a condition:
//   U+0002 FieldName U+001F Enabled=1 U+001F FieldString=ABC U+001F UseSoundex=0 U+0003
// Reading a state string checks all of it before anything is applied: a bad
// Boolean or date, an unknown filter or pair name, a malformed pair or an
// unbalanced control character raises EConvertError naming what is wrong, and
// no filter changes.  So does a value that the filter's bound control could
// not hold as it is (a code that is not in a pick list, a text longer than an
// edit takes or with characters it drops or changes, a date an edit cannot
// show), or that no search can use (UnsafeTextFault): a state is applied
// exactly or not at all, and the search that runs is the one stored.

#include "core/utErrors.h"
#include "logic/search/utSearchPlan.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class TVhDialect;
class TVhMSQuery;

// ---------------------------------------------------------------------------
// Types

enum TVhFilterType { ftGroup, ftFilter, ftSearch };

// A set of filter kinds (argument of ResetAllValues and IsFiltered).
class TSetofFilterType {
public:
    TSetofFilterType() = default;
    TSetofFilterType(std::initializer_list<TVhFilterType> types) {
        for (TVhFilterType t : types)
            FBits |= 1u << t;
    }
    bool Contains(TVhFilterType t) const { return (FBits & (1u << t)) != 0; }
    bool IsEmpty() const { return FBits == 0; }

private:
    unsigned FBits = 0;
};

enum TVhFilterNullOptions {
    fnoIgnoreNulls,
    fnoIsNull_Only,
    fnoIsNotNull_Only,
    fnoIsNull_Or,
    fnoIsNotNull_Or
};

enum TVhFilterConjuction { fcAnd, fcOr };

// A date range as two date-time values: days since 30 December 1899, the whole
// part being the date.  0 in either field means this end is not given.
struct TDateRange {
    double FromDate = 0;
    double ToDate = 0;
    friend bool operator==(const TDateRange& a, const TDateRange& b) {
        return a.FromDate == b.FromDate && a.ToDate == b.ToDate;
    }
};

// Date-time values of TDateRange.
double DateToFilterValue(const QDate& d);          // an invalid date gives 0
double DateTimeToFilterValue(const QDateTime& dt); // an invalid date-time gives 0
QDate FilterValueToDate(double value);             // the whole part as a date (0 is 30 December 1899)
// 31 December 9999 23:59:59.999, the largest date-time value.
extern const double MaxFilterDateTimeValue;

// The three control characters of state strings.
inline constexpr QChar FilterStateEntryStart = QChar(0x0002);
inline constexpr QChar FilterStateEntryEnd = QChar(0x0003);
inline constexpr QChar FilterStateSeparator = QChar(0x001F);

// The entries of a list state (the text between each U+0002 at depth 0 and
// its U+0003, nested entries kept as they are).  Text outside entries is
// dropped.  Raises EConvertError when an entry is not closed or an U+0003 has
// no entry to close.
QStringList SplitFilterListState(const QString& state);
// The pieces of a filter state: the text cut at each U+001F outside nested
// entries, empty pieces dropped.  Raises EConvertError when the nesting is
// unbalanced.
QStringList SplitFilterState(const QString& state);
// True when a text can stand in a state string as it is and be read back
// unchanged: its U+0002 and U+0003 are balanced and every U+001F lies inside
// one of those nested entries.
bool IsFilterStateSafe(const QString& text);
// "1"/"0" and "True"/"False" (any letter case) as a Boolean; anything else
// raises EConvertError naming `what`.
bool FilterStateBool(const QString& value, const QString& what);

// What makes a text unfit for a search, or empty: a NUL character, or a
// UTF-16 surrogate without its partner (which no back end stores, and which
// SQLite's reading of a statement would join with the character after it).
// For example "a NUL character (U+0000)".
QString UnsafeTextFault(const QString& text);
// A value as a message shows it: in double quotes, control characters and
// unpaired surrogates written as <U+XXXX>, cut after 40 characters.
QString ShownFilterValue(const QString& text);

// ---------------------------------------------------------------------------
// Control links (implemented for Qt widgets in uiFilterControls.h)

// The control a string filter reads its value from and writes it to: a text
// edit, a look-up combo (value = key column, text = display column) or a combo
// with a value map (shown text, stored code).
class IFilterEditControl {
public:
    enum TKind { ekText, ekLookupCombo, ekMappedCombo };
    virtual ~IFilterEditControl() = default;
    virtual TKind Kind() const = 0;
    // What the control shows.
    virtual QString Text() const = 0;
    virtual void SetText(const QString& text) = 0;
    // The key (look-up combo) or code (mapped combo) of the shown item; empty
    // when none is chosen.  A text edit gives its text.
    virtual QString Value() const = 0;
    virtual void SetValue(const QString& value) = 0;
    virtual void SetControlEnabled(bool enabled) = 0;
    // Why the control cannot take `value` (as its text, or with `asValue` as
    // the key or code of the item it chooses) and give it back unchanged,
    // completing "... holds "x", which ...": "is not in its list", "is longer
    // than the 8 characters its box takes"; empty when it can.
    virtual QString CannotHold(const QString& value, bool asValue) const {
        Q_UNUSED(value);
        Q_UNUSED(asValue);
        return QString();
    }
};

// A check box (Enabled check box, soundex check box).
class IFilterCheckControl {
public:
    virtual ~IFilterCheckControl() = default;
    virtual bool Checked() const = 0;
    // `silent`: without firing the box's change handlers.
    virtual void SetChecked(bool checked, bool silent) = 0;
};

// A date edit with an empty state.
class IFilterDateControl {
public:
    virtual ~IFilterDateControl() = default;
    // The date as a date-time value; 0 when the control is empty.  Raises
    // EConvertError when the control holds text that is not a date.
    virtual double DateValue() const = 0;
    // 0 (or less) empties the control.
    virtual void SetDateValue(double value) = 0;
    virtual void SetControlEnabled(bool enabled) = 0;
    // Why the control cannot show the date `value` and give it back unchanged
    // (0 is the empty control), completing "... holds "x", which ..."; empty
    // when it can.
    virtual QString CannotHold(double value) const {
        Q_UNUSED(value);
        return QString();
    }
};

// ---------------------------------------------------------------------------
// TFilter

class TFilter {
public:
    using TNotifyEvent = std::function<void(TFilter* Sender)>;

    explicit TFilter(const QString& sFieldName);
    virtual ~TFilter();
    TFilter(const TFilter&) = delete;
    TFilter& operator=(const TFilter&) = delete;

    virtual bool Modified() const { return FModified; }
    // Clearing Modified takes a snapshot of Enabled and the value for UndoChanges.
    virtual void SetModified(bool Value);
    virtual bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool Value);

    // The SQL condition, "(...)", or empty when the filter gives none.
    // Raises EConvertError for a value the filter cannot accept (a non-number
    // where UseQuotes is false, an unreadable value list).
    virtual QString FilterStr(const TVhDialect& Dialect) const = 0;
    // True when FilterStr is not empty (it needs no dialect and never raises).
    virtual bool HasCondition() const = 0;

    // The filter's state string.  Raises EConvertError when a value holds
    // control characters a state string cannot keep.
    virtual QString StateStr() const;
    // Applies a state string: checks every pair first and raises
    // EConvertError (changing nothing) when one is bad.
    void SetStateStr(const QString& Value);
    // Checks a state string as SetStateStr would, without applying it.
    void CheckStateStr(const QString& Value) const;

    // One summary line, or empty.
    virtual QString Summary() const = 0;
    // Applies one pair of a state string; names compare without regard to
    // case.  Returns false for a name the filter does not know.  Raises
    // EConvertError for a value that does not convert.
    virtual bool SetStateValue(const QString& Name, const QString& Value);
    // Raises EConvertError when SetStateValue would fail or not know the name.
    virtual void CheckStateValue(const QString& Name, const QString& Value) const;
    // The criterion as shown to people.
    virtual QString DisplayText() const { return QString(); }

    // Gives back the value and Enabled of the last Modified := false.
    virtual void UndoChanges();
    // Gives back the default value; Enabled is not touched.
    virtual void ResetValue() = 0;
    virtual void UpdateFromControls();
    virtual void UpdateControls();
    virtual void SetEnabledToDefault();
    virtual void SetGroupsEnabledToDefault(const QList<int>& GroupIndexes);
    // The Enabled check box to DefaultEnabled (UseDefault) or unchecked,
    // without firing its handlers.
    virtual void SetEnabledCheckBoxToDefault(bool UseDefault);

    // Properties.
    const QString& FieldName() const { return FFieldName; }
    void SetFieldName(const QString& Value); // also the title while that is empty
    const QString& FieldTitle() const { return FFieldTitle; }
    void SetFieldTitle(const QString& Value); // counts for the process-wide title width
    IFilterCheckControl* EnabledCheckBox() const { return FEnabledCheckBox.get(); }
    void SetEnabledCheckBox(std::unique_ptr<IFilterCheckControl> Value);
    TVhFilterNullOptions NullOption() const { return FNullOption; }
    void SetNullOption(TVhFilterNullOptions Value) { FNullOption = Value; }
    TVhFilterType FilterType() const { return FFilterType; }
    void SetFilterType(TVhFilterType Value) { FFilterType = Value; }
    bool Mask() const { return FMask; }
    void SetMask(bool Value) { FMask = Value; }
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int Value) { FGroupIndex = Value; }
    TVhFilterConjuction Conjunction() const { return FConjunction; }
    void SetConjunction(TVhFilterConjuction Value) { FConjunction = Value; }
    const QString& FilterStrSuffix() const { return FFilterStrSuffix; }
    void SetFilterStrSuffix(const QString& Value) { FFilterStrSuffix = Value; }
    const QString& FilterStrPrefix() const { return FFilterStrPrefix; }
    void SetFilterStrPrefix(const QString& Value) { FFilterStrPrefix = Value; }
    bool DefaultEnabled() const { return FDefaultEnabled; }
    void SetDefaultEnabled(bool Value) { FDefaultEnabled = Value; }
    bool FilterInUse() const { return FFilterInUse; }
    void SetFilterInUse(bool Value) { FFilterInUse = Value; }
    bool LoadingState() const { return FLoadingState; }
    TNotifyEvent OnUpdateControls;
    TNotifyEvent OnUpdateFromControls;

    // The summary line of a text: the title padded to the process-wide
    // greatest title length, ": " and the text.
    QString SummaryLine(const QString& Text) const;

    // The greatest length of any title set through SetFieldTitle in this
    // process; ResetMaxFieldTitleLength sets it back to 0.
    static int MaxFieldTitleLength();
    static void ResetMaxFieldTitleLength();

protected:
    // The condition wrapped by NullOption.
    QString ApplyNullOption(const QString& Condition) const;
    // Value snapshot and undo of a descendant (Modified := false, UndoChanges).
    virtual void SnapshotValue() {}
    virtual void RestoreValue() {}
    // "Enabled=1"; descendants append their pairs.
    QString BaseStateStr() const;
    // Raises EConvertError naming the filter.
    [[noreturn]] void StateError(const QString& Message) const;
    // Raises EConvertError naming the criterion by its title and the value it
    // holds: The criterion "Officer Name" holds "120", which is not in its list.
    [[noreturn]] void CriterionError(const QString& ShownValue, const QString& Why) const;

private:
    bool FOldEnabled = false;
    bool FEnabled = false;
    QString FFieldName;
    std::unique_ptr<IFilterCheckControl> FEnabledCheckBox;
    bool FModified = false;
    TVhFilterNullOptions FNullOption = fnoIgnoreNulls;
    TVhFilterType FFilterType = ftFilter;
    bool FMask = false;
    int FGroupIndex = 0;
    TVhFilterConjuction FConjunction = fcAnd;
    QString FFieldTitle;
    QString FFilterStrSuffix;
    QString FFilterStrPrefix;
    bool FDefaultEnabled = true;
    bool FFilterInUse = false;
    bool FLoadingState = false;

    struct TStatePair {
        QString Name;
        QString Value;
    };
    QList<TStatePair> ParseStatePairs(const QString& Value) const;
};

// ---------------------------------------------------------------------------
// TStringFilter: a text or code criterion.

class TStringFilter : public TFilter {
public:
    TStringFilter(const QString& sFieldName, const QString& sDefaultString = QString());

    void SetEnabled(bool Value) override;
    QString FilterStr(const TVhDialect& Dialect) const override;
    bool HasCondition() const override;
    QString StateStr() const override;
    QString Summary() const override;
    bool SetStateValue(const QString& Name, const QString& Value) override;
    void CheckStateValue(const QString& Name, const QString& Value) const override;
    // The bound control's text when one is bound, else DisplayValue.
    QString DisplayText() const override;
    void ResetValue() override;
    void UpdateFromControls() override;
    void UpdateControls() override;

    const QString& FieldString() const { return FFieldString; }
    void SetFieldString(const QString& Value);
    const QString& DefaultString() const { return FDefaultString; }
    void SetDefaultString(const QString& Value) { FDefaultString = Value; }
    bool ExactMatch() const { return FExactMatch; }
    void SetExactMatch(bool Value) { FExactMatch = Value; }
    bool UseLookupValue() const { return FUseLookupValue; }
    void SetUseLookupValue(bool Value) { FUseLookupValue = Value; }
    bool UseQuotes() const { return FUseQuotes; }
    void SetUseQuotes(bool Value) { FUseQuotes = Value; }
    // The soundex check box's state when one is bound.
    bool UseSoundex() const;
    void SetUseSoundex(bool Value);
    IFilterEditControl* CustomEdit() const { return FCustomEdit.get(); }
    // Binding gives the control the filter's Enabled state at once.
    void SetCustomEdit(std::unique_ptr<IFilterEditControl> Value);
    bool MultipleValues() const { return FMultipleValues; }
    void SetMultipleValues(bool Value) { FMultipleValues = Value; }
    // A LIKE pattern in which "[VALUE]" stands for FieldString.
    const QString& FormatMask() const { return FFormatMask; }
    void SetFormatMask(const QString& Value) { FFormatMask = Value; }
    IFilterCheckControl* SoundexCheckBox() const { return FSoundexCheckBox.get(); }
    void SetSoundexCheckBox(std::unique_ptr<IFilterCheckControl> Value);
    bool CanSetControlProperties() const { return FCanSetControlProperties; }
    void SetCanSetControlProperties(bool Value) { FCanSetControlProperties = Value; }
    bool DefaultUseSoundex() const { return FDefaultUseSoundex; }
    void SetDefaultUseSoundex(bool Value) { FDefaultUseSoundex = Value; }
    bool ExcludeIfEmpty() const { return FExcludeIfEmpty; }
    void SetExcludeIfEmpty(bool Value) { FExcludeIfEmpty = Value; }
    const QString& DisplayValue() const { return FDisplayValue; }
    void SetDisplayValue(const QString& Value) { FDisplayValue = Value; }

protected:
    void SnapshotValue() override { FOldString = FFieldString; }
    void RestoreValue() override { FFieldString = FOldString; }

private:
    QString FOldString;
    QString FFieldString;
    QString FDefaultString;
    bool FExactMatch = true;
    bool FUseLookupValue = false;
    bool FUseQuotes = true;
    bool FUseSoundex = false;
    std::unique_ptr<IFilterEditControl> FCustomEdit;
    bool FMultipleValues = false;
    QString FFormatMask;
    std::unique_ptr<IFilterCheckControl> FSoundexCheckBox;
    bool FCanSetControlProperties = true;
    bool FDefaultUseSoundex = false;
    bool FExcludeIfEmpty = true;
    QString FDisplayValue;

    // The control's lookup or mapped value (UseLookupValue and a combo bound), else its text.
    bool ReadsControlValue() const;
    QString NumberOrRaise(const QString& Text) const;
    QString LikeCondition(const TVhDialect& Dialect, const QString& Pattern, bool Escaped) const;
    QString InCondition(const TVhDialect& Dialect) const;
};

// ---------------------------------------------------------------------------
// TBaseDateRangeFilter: a date range criterion.

class TBaseDateRangeFilter : public TFilter {
public:
    TBaseDateRangeFilter(const QString& sFieldName, const TDateRange& drDefaultDateRange);
    // The default range is 1 January to 31 December of the current year.
    explicit TBaseDateRangeFilter(const QString& sFieldName);

    QString FilterStr(const TVhDialect& Dialect) const override;
    bool HasCondition() const override;
    QString StateStr() const override;
    QString Summary() const override;
    bool SetStateValue(const QString& Name, const QString& Value) override;
    void CheckStateValue(const QString& Name, const QString& Value) const override;
    QString DisplayText() const override;
    void ResetValue() override;

    virtual TDateRange DefaultDateRange() const { return FDefaultDateRange; }
    virtual void SetDefaultDateRange(const TDateRange& Value) { FDefaultDateRange = Value; }
    virtual TDateRange FieldDateRange() const { return FFieldDateRange; }
    // Stores the range; a FromDate after ToDate is normalised: the end the
    // caller did not change follows the one that was changed.
    virtual void SetFieldDateRange(const TDateRange& Value);

protected:
    void SnapshotValue() override { FOldDateRange = FFieldDateRange; }
    void RestoreValue() override { FFieldDateRange = FOldDateRange; }
    // The range of a "From,To" state value; raises EConvertError.
    TDateRange ParseStateRange(const QString& Value) const;
    // Raises EConvertError (CriterionError) when the bound controls cannot
    // show the range; `Value` is the state value, for the message.
    virtual void CheckRangeHeld(const TDateRange& Range, const QString& Value) const {
        Q_UNUSED(Range);
        Q_UNUSED(Value);
    }
    // Stores a range as it is (no normalisation) and sets Modified.
    void AssignDateRange(const TDateRange& Value);

private:
    TDateRange FOldDateRange;
    TDateRange FFieldDateRange;
    TDateRange FDefaultDateRange;
};

// ---------------------------------------------------------------------------
// TDateRangeFilter: a date range bound to two date controls.

class TDateRangeFilter : public TBaseDateRangeFilter {
public:
    using TBaseDateRangeFilter::TBaseDateRangeFilter;

    void SetEnabled(bool Value) override;
    void UpdateFromControls() override;
    void UpdateControls() override;

    IFilterDateControl* FromDatePicker() const { return FFromDatePicker.get(); }
    void SetFromDatePicker(std::unique_ptr<IFilterDateControl> Value);
    IFilterDateControl* ToDatePicker() const { return FToDatePicker.get(); }
    void SetToDatePicker(std::unique_ptr<IFilterDateControl> Value);

protected:
    void CheckRangeHeld(const TDateRange& Range, const QString& Value) const override;

private:
    std::unique_ptr<IFilterDateControl> FFromDatePicker;
    std::unique_ptr<IFilterDateControl> FToDatePicker;
    void WriteDatesToControls();
};

// ---------------------------------------------------------------------------
// TBaseFilterList: a list that owns its filters.

class TBaseFilterList {
public:
    TBaseFilterList();
    virtual ~TBaseFilterList();
    TBaseFilterList(const TBaseFilterList&) = delete;
    TBaseFilterList& operator=(const TBaseFilterList&) = delete;

    int Count() const { return int(FItems.size()); }
    virtual TFilter* GetItem(int Index) const;
    // Frees the filter at Index and puts Value (taken over) in its place.
    virtual void SetItem(int Index, TFilter* Value);
    TFilter* Items(int Index) const { return GetItem(Index); }

    // The joined condition of the enabled filters, or empty.
    virtual QString FilterStr(const TVhDialect& Dialect) const;
    virtual QString StateStr() const;
    // Checks the whole text first (EConvertError, nothing changed), then
    // resets the values of the ftFilter filters and applies each entry.
    virtual void SetStateStr(const QString& Value);
    virtual QString Summary() const;
    virtual bool Modified() const;
    virtual void SetModified(bool Value);
    virtual bool Enabled() const;
    virtual void SetEnabled(bool Value);
    // The longest title among the enabled filters.
    int MaxFieldTitleWidth() const;

    // The list takes over the filter and frees it.
    virtual int Add(TFilter* AFilter);
    virtual int IndexOf(const TFilter* AFilter) const;
    virtual void Insert(int Index, TFilter* AFilter);
    // Takes the filter out of the list and frees it; returns its former index or -1.
    virtual int Remove(TFilter* AFilter);
    virtual TFilter* FindByFieldName(const QString& sFieldName) const;
    virtual bool IsFiltered(const TSetofFilterType& Value) const;
    virtual void ResetAllValues(const TSetofFilterType& AFilterTypes);
    virtual void UndoAllChanges();
    virtual void UpdateAllFromControls();
    virtual void UpdateAllControls();
    virtual bool GetGroupsEnabled(const QList<int>& GroupIndexes) const;
    virtual void SetGroupsEnabled(const QList<int>& GroupIndexes, bool Value);
    virtual void SetGroupsEnabledToDefault(const QList<int>& GroupIndexes);
    virtual void ResetGroupsValues(const QList<int>& GroupIndexes);
    void SetAllEnabledCheckBoxToDefault(bool UseDefault);

    bool UpdatingControls() const { return FUpdatingControls; }
    bool UpdatingFromControls() const { return FUpdatingFromControls; }

private:
    std::vector<std::unique_ptr<TFilter>> FItems;
    bool FUpdatingControls = false;
    bool FUpdatingFromControls = false;
};

// ---------------------------------------------------------------------------
// TFilterList: a filter list bound to a query.

// The statement lines with `condition` on the line after the first line that
// is exactly WHERE (letter case aside) and the row limit put into or taken out
// of the first line: resultsLimit > 0 turns a first line that starts with
// SELECT but not SELECT TOP into "SELECT TOP n " + the rest after SELECT;
// resultsLimit <= 0 takes "TOP n" out of a first line that starts with
// SELECT TOP.  Raises Exception when no WHERE line is followed by another line.
QStringList FilterApplySqlLines(const QStringList& lines, const QString& condition, int resultsLimit);
// The statement lines with `condition` on the line after the WHERE line; the
// first line is not touched.  Raises as FilterApplySqlLines.
QStringList FilterConditionSqlLines(const QStringList& lines, const QString& condition);

class TFilterList : public TBaseFilterList {
public:
    TFilterList() = default;

    // The list's condition, or EntireDataSetCondition when no filter gives one.
    QString FilterStr(const TVhDialect& Dialect) const override;

    // The lines of a statement as ApplyFilter writes them.
    QStringList ApplyFilterToSql(const QStringList& Lines, const TVhDialect& Dialect) const;
    // The lines of a statement as OpenEmptyDataSet writes them.
    QStringList EmptyDataSetSql(const QStringList& Lines) const;

    // Writes the condition and the row limit into the query's statement (in
    // the dialect of the query's connection) and opens the query.  Where the
    // back end's planner does not weigh the row limit, the query reads its
    // table by the index the search planner chooses (utSearchPlan.h; the
    // statement text stays as it is).  Raises
    // Exception when there is no query or it has no connection, or when its
    // statement has no WHERE line followed by a condition line; conversion
    // errors of the filters (EConvertError) and database errors of opening
    // reach the caller.  The statement is not changed when the condition
    // cannot be made.
    void ApplyFilter();
    // Writes EmptyDataSetCondition after the WHERE line and opens the query.
    void OpenEmptyDataSet();

    // The query the list writes its condition into (not owned).
    TVhMSQuery* DataSet() const { return FDataSet; }
    void SetDataSet(TVhMSQuery* Value) { FDataSet = Value; }
    const QString& EntireDataSetCondition() const { return FEntireDataSetCondition; }
    void SetEntireDataSetCondition(const QString& Value) { FEntireDataSetCondition = Value; }
    const QString& EmptyDataSetCondition() const { return FEmptyDataSetCondition; }
    void SetEmptyDataSetCondition(const QString& Value) { FEmptyDataSetCondition = Value; }
    int ResultsLimit() const { return FResultsLimit; }
    void SetResultsLimit(int Value) { FResultsLimit = Value; }
    // The plan of the last ApplyFilter.
    const TSearchPlan& LastPlan() const { return FLastPlan; }
    TSearchPlanner& Planner() { return FPlanner; }

private:
    TSearchPlanner FPlanner;
    TSearchPlan FLastPlan;
    TVhMSQuery* FDataSet = nullptr;
    QString FEntireDataSetCondition = QStringLiteral("1 = 1");
    QString FEmptyDataSetCondition = QStringLiteral("1 = 2");
    int FResultsLimit = 1000;
};
