#pragma once
// Client-side filter expressions of the data sets ("Filter" text with the
// "Filtered" switch) and of the list filters built on them (county state,
// agency, choice groups, officer list).
//
// The language:
//   condition  := or
//   or         := and { OR and }
//   and        := not { AND not }
//   not        := NOT not | comparison
//   comparison := operand [ op operand | IS [NOT] NULL ]      op: = <> != < > <= >=
//   operand    := 'text' | number | TRUE | FALSE | NULL | field | ( condition )
//                 | TRIM|LTRIM|RTRIM|UPPER|LOWER ( condition )
// Keywords and field names are case-insensitive; a field name is a word of
// letters, digits and _ $ # @, or any text in brackets ([Primary], ]] inside
// the brackets for one ]).  Inside a quoted text a quote is written twice
// ('O''Brien'); FilterQuote writes a value that way.
//
// Comparison rules:
//   - NULL: X = NULL and X IS NULL test for null, X <> NULL and X IS NOT NULL
//     for a value; any other comparison with a null value is false (also <>),
//     and NOT of such a comparison is true.
//   - numbers compare numerically; booleans compare as 0 and 1 with numbers
//     and with each other (FALSE < TRUE);
//   - texts compare case-sensitively (or without regard to case when the
//     option foCaseInsensitive is set), ignoring trailing blanks;
//   - a text compared with a number, boolean or date is converted to that
//     type (a boolean text is TRUE/FALSE, T/F, YES/NO, Y/N or a number; a date
//     is read in the short date format or ISO); when it does not convert, both
//     sides compare as texts.
// A condition that is a bare operand is true for TRUE, a number other than 0
// and a text that reads as true; false otherwise (NULL included).
//
// The text is parsed once into a tree; evaluation walks the tree without
// parsing or building texts.  Fields are read through a reader by name, or,
// after BindFields, through a reader by field index (the fast path of the data
// sets: unknown fields are found once, up front).

#include "core/utErrors.h"

#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>

// Bad syntax (with the 1-based position in the text) or an unknown field.
class EFilterExpressionError : public Exception {
public:
    EFilterExpressionError(const QString& message, int position) : Exception(message), FPosition(position) {}
    // Character position (from 1) in the expression text; 0 when unknown.
    int Position() const { return FPosition; }

private:
    int FPosition;
};

enum TFilterOption { foCaseInsensitive = 0x1 };
Q_DECLARE_FLAGS(TFilterOptions, TFilterOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFilterOptions)

// Reads the value of a field by name into value; false when there is no such
// field (the evaluation then raises EFilterExpressionError).  An invalid or
// null QVariant is NULL.
using TFilterFieldReader = std::function<bool(const QString& fieldName, QVariant& value)>;
// Reads the value of a field by its index in the list given to BindFields.
using TFilterIndexReader = std::function<QVariant(int fieldIndex)>;

// The value written as a quoted text of the filter language: 'O''Brien'.
// Whatever the value holds, it stays one text literal.
QString FilterQuote(const QString& value);

struct TFilterProgram;

class TFilterExpression {
public:
    // An empty expression: every row passes.
    TFilterExpression();
    ~TFilterExpression();
    TFilterExpression(const TFilterExpression&);
    TFilterExpression& operator=(const TFilterExpression&);
    TFilterExpression(TFilterExpression&&) noexcept;
    TFilterExpression& operator=(TFilterExpression&&) noexcept;

    // Parses text; blank text gives the empty expression.  Raises
    // EFilterExpressionError for bad syntax.
    static TFilterExpression Parse(const QString& text, TFilterOptions options = {});

    const QString& Text() const;
    bool IsEmpty() const;
    TFilterOptions Options() const { return FOptions; }
    void SetOptions(TFilterOptions options) { FOptions = options; }

    // The fields the expression reads, each once (in the spelling of its first
    // use, without brackets), in order of first use.
    QStringList FieldNames() const;
    // Resolves every field of the expression against fieldNames (compared
    // without regard to case) for EvaluateBound.  Raises EFilterExpressionError
    // "Field 'X' not found" for a field that is not in the list.
    void BindFields(const QStringList& fieldNames);
    bool IsBound() const;

    // True when the record passes.  Raises EFilterExpressionError for a field
    // the reader does not know.
    bool Evaluate(const TFilterFieldReader& reader) const;
    // The record as a map of field names (any letter case) to values; a name
    // missing from the map is an unknown field.
    bool Evaluate(const QVariantMap& record) const;
    // The fast path after BindFields: reader(i) gives the value of the i-th
    // field of the bound list.  Raises Exception when the fields are not bound.
    bool EvaluateBound(const TFilterIndexReader& reader) const;

    // The parsed expression written back as text, with keywords in upper case,
    // texts quoted by FilterQuote and a pair of parentheses around every AND
    // or OR group inside another group and around the operand of NOT.
    // Parsing the result gives the same tree.
    QString ToText() const;

private:
    std::shared_ptr<const TFilterProgram> FProgram;
    QList<int> FBinding; // field slot -> index in the bound field list
    bool FBound = false;
    TFilterOptions FOptions;
};
