/*
 * Evaluates parsed filter programs against one record at a time. Parse has ParseFilterProgram fill
 * a TFilterProgram, a tree held in flat arrays of nodes, children, literals and field names, and
 * stores it as shared and const, so copies of an expression share one program; the options and the
 * field binding belong to each copy. Each Evaluate call builds a TEvaluator, gives it one field
 * source and walks the tree from the root. Test yields truth and Eval yields values: field
 * QVariants become TValue, and CompareValues and Holds decide each comparison. A root below zero
 * is the empty expression, which passes every record.
 */
#include "core/utFilterExpr.h"

#include "core/utDateFormat.h"
#include "core/utFilterExprTree.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>
#include <limits>
#include <vector>

// Values, conversions and comparison of filter expressions, the evaluator
// and TFilterExpression itself; the parser is in utFilterExprParser.cpp.

namespace FilterExprDetail {

constexpr qint64 MSecsPerDay = 86400000;

// Dates and times go on one local-time axis in milliseconds: the Julian day times a day's
// milliseconds plus the time of day, so 2000-01-01 12:00 is 2451545 * 86400000 + 43200000. An
// invalid time counts as midnight.
qint64 LocalMSecs(const QDate& d, const QTime& t) {
    return d.toJulianDay() * MSecsPerDay + (t.isValid() ? t.msecsSinceStartOfDay() : 0);
}

// A date-time that is not in local time is converted first, so the same instant given as UTC or as
// local time yields the same number.
qint64 LocalMSecs(const QDateTime& dt) {
    if (dt.timeSpec() == Qt::LocalTime)
        return LocalMSecs(dt.date(), dt.time());
    const QDateTime local = dt.toLocalTime();
    return LocalMSecs(local.date(), local.time());
}

// Inverse of LocalMSecs. Integer division truncates toward zero, so a negative ms leaves a
// negative remainder; borrowing one day brings it back into range, and -1 gives day -1 with a rest
// of 86399999.
QDateTime FromLocalMSecs(qint64 ms) {
    qint64 day = ms / MSecsPerDay;
    qint64 rest = ms % MSecsPerDay;
    if (rest < 0) {
        rest += MSecsPerDay;
        --day;
    }
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(rest)));
}

bool IsBooleanNode(TNodeKind kind) {
    return kind == TNodeKind::Compare || kind == TNodeKind::IsNull || kind == TNodeKind::IsNotNull ||
           kind == TNodeKind::And || kind == TNodeKind::Or || kind == TNodeKind::Not;
}

// ---------------------------------------------------------------------------
// Conversions

QStringView ChopTrailingBlanks(QStringView s) {
    // Only the space character is removed, not tabs or other white space, so 'abc' and 'abc  '
    // compare as equal.
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

bool TextToNumber(QStringView s, TNumber& n) {
    const QStringView t = s.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    // An integer text stays exact as a qint64. Text that reads only as a double, such as '1.5',
    // '1e3' or an integer too large for qint64, takes the double branch, where infinity and NaN
    // are refused.
    const qint64 i = t.toLongLong(&ok);
    if (ok) {
        n = TNumber{true, i, double(i)};
        return true;
    }
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return false;
    n = TNumber{false, 0, d};
    return true;
}

bool TextToBool(QStringView s, bool& value) {
    const QStringView t = s.trimmed();
    // The words are matched without regard to case. Any other text counts as a boolean if it reads
    // as a number, true when it is not zero, so '0' is false and '2.5' is true.
    static const char* const trueTexts[] = {"TRUE", "T", "YES", "Y"};
    static const char* const falseTexts[] = {"FALSE", "F", "NO", "N"};
    for (const char* w : trueTexts) {
        if (t.compare(QLatin1String(w), Qt::CaseInsensitive) == 0) {
            value = true;
            return true;
        }
    }
    for (const char* w : falseTexts) {
        if (t.compare(QLatin1String(w), Qt::CaseInsensitive) == 0) {
            value = false;
            return true;
        }
    }
    TNumber n;
    if (!TextToNumber(t, n))
        return false;
    value = n.isInt ? n.i != 0 : n.d != 0;
    return true;
}

// Blank text is refused before parsing; otherwise the full short date-time, ISO, or a date alone
// at midnight is accepted.
bool TextToDate(const QString& s, qint64& value) {
    if (s.trimmed().isEmpty())
        return false;
    const QDateTime dt = ParseShortDateTime(s);
    if (!dt.isValid())
        return false;
    value = LocalMSecs(dt);
    return true;
}

// All three readings are done at once; a TValue that carries them in conv lets NumberOf, BoolOf
// and DateOf use the stored results instead of parsing the text again.
TTextConversions ConvertText(const QString& s) {
    TTextConversions c;
    c.numberOk = TextToNumber(s, c.number);
    c.boolOk = TextToBool(s, c.boolValue);
    c.dateOk = TextToDate(s, c.date);
    return c;
}

// A boolean counts as 1 or 0; a date or NULL has no number.
bool NumberOf(const TValue& v, TNumber& n) {
    switch (v.kind) {
    case TValueKind::Bool:
        n = TNumber{true, v.b ? 1 : 0, v.b ? 1.0 : 0.0};
        return true;
    case TValueKind::Int:
    case TValueKind::Double:
        n = v.n;
        return true;
    case TValueKind::String:
        if (v.conv) {
            n = v.conv->number;
            return v.conv->numberOk;
        }
        return TextToNumber(v.s, n);
    default:
        return false;
    }
}

bool BoolOf(const TValue& v, bool& b) {
    switch (v.kind) {
    case TValueKind::Bool:
        b = v.b;
        return true;
    case TValueKind::Int:
        b = v.n.i != 0;
        return true;
    case TValueKind::Double:
        b = v.n.d != 0;
        return true;
    case TValueKind::String:
        if (v.conv) {
            b = v.conv->boolValue;
            return v.conv->boolOk;
        }
        return TextToBool(v.s, b);
    default:
        return false;
    }
}

// Only dates, and texts that read as dates, have a date value; numbers are never taken as dates.
bool DateOf(const TValue& v, qint64& ms) {
    if (v.kind == TValueKind::DateTime) {
        ms = v.ms;
        return true;
    }
    if (v.kind == TValueKind::String) {
        if (v.conv) {
            ms = v.conv->date;
            return v.conv->dateOk;
        }
        return TextToDate(v.s, ms);
    }
    return false;
}

QString NumberText(const TNumber& n) {
    return n.isInt ? QString::number(n.i) : QString::number(n.d, 'g', QLocale::FloatingPointShortest);
}

// Gives the text of a value for functions and for the text comparison used as the last resort; a
// date is written in ISO form, yyyy-MM-ddTHH:mm:ss in local time.
QString TextOf(const TValue& v) {
    switch (v.kind) {
    case TValueKind::Null:
        return QString();
    case TValueKind::Bool:
        return v.b ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case TValueKind::Int:
    case TValueKind::Double:
        return NumberText(v.n);
    case TValueKind::String:
        return v.s;
    case TValueKind::DateTime:
        return FromLocalMSecs(v.ms).toString(Qt::ISODate);
    }
    return QString();
}

// An invalid or null variant is NULL. All the integer types become Int with the double copy filled
// as well, so either form can be read later.
void FromVariant(const QVariant& v, TValue& out) {
    if (!v.isValid() || v.isNull()) {
        out.kind = TValueKind::Null;
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        out.kind = TValueKind::Bool;
        out.b = v.toBool();
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        out.kind = TValueKind::Int;
        out.n = TNumber{true, v.toLongLong(), 0};
        out.n.d = double(out.n.i);
        return;
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        // An unsigned value above the qint64 maximum, such as 2^63, cannot be an Int and is kept
        // as a double only.
        const bool fits = u <= qulonglong(std::numeric_limits<qint64>::max());
        out.kind = fits ? TValueKind::Int : TValueKind::Double;
        out.n = TNumber{fits, fits ? qint64(u) : 0, double(u)};
        return;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        out.kind = TValueKind::Double;
        out.n = TNumber{false, 0, v.toDouble()};
        return;
    case QMetaType::QString:
        out.kind = TValueKind::String;
        out.s = v.toString();
        return;
    case QMetaType::QByteArray:
        out.kind = TValueKind::String;
        out.s = QString::fromUtf8(v.toByteArray());
        return;
    case QMetaType::QDate:
        out.kind = TValueKind::DateTime;
        // A QDate is taken as midnight of that day on the same axis, so a date field equals a
        // date-time at 00:00.
        out.ms = LocalMSecs(*static_cast<const QDate*>(v.constData()), QTime(0, 0));
        return;
    case QMetaType::QDateTime:
        out.kind = TValueKind::DateTime;
        out.ms = LocalMSecs(*static_cast<const QDateTime*>(v.constData()));
        return;
    // A time has no value kind of its own and becomes zero-padded 24-hour text, whose text order
    // matches the time order.
    case QMetaType::QTime:
        out.kind = TValueKind::String;
        out.s = v.toTime().toString(QStringLiteral("HH:mm:ss"));
        return;
    // Any other type becomes text when QVariant can convert it to a string, and NULL otherwise.
    default:
        if (v.canConvert<QString>()) {
            out.kind = TValueKind::String;
            out.s = v.toString();
        } else {
            out.kind = TValueKind::Null;
        }
        return;
    }
}

// ---------------------------------------------------------------------------
// Comparison

enum class TOrder : quint8 { Less, Equal, Greater, Unordered, Null };

// Only operator< is used, so for NaN both tests fail and the result would be Equal; CompareNumbers
// checks for NaN before calling it.
template <typename T> TOrder OrderOf(const T& a, const T& b) {
    if (a < b)
        return TOrder::Less;
    if (b < a)
        return TOrder::Greater;
    return TOrder::Equal;
}

// Two integers compare exactly. In any other case both sides become doubles, which can lose
// precision above 2^53, and NaN on either side gives Unordered.
TOrder CompareNumbers(const TNumber& a, const TNumber& b) {
    if (a.isInt && b.isInt)
        return OrderOf(a.i, b.i);
    const double x = a.isInt ? double(a.i) : a.d;
    const double y = b.isInt ? double(b.i) : b.d;
    if (std::isnan(x) || std::isnan(y))
        return TOrder::Unordered;
    return OrderOf(x, y);
}

// Trailing spaces are ignored on both sides, so 'A ' equals 'A'; case sensitivity comes from the
// filter options.
TOrder CompareTexts(QStringView a, QStringView b, Qt::CaseSensitivity cs) {
    const int r = ChopTrailingBlanks(a).compare(ChopTrailingBlanks(b), cs);
    return r < 0 ? TOrder::Less : (r > 0 ? TOrder::Greater : TOrder::Equal);
}

bool IsNumeric(TValueKind k) {
    return k == TValueKind::Bool || k == TValueKind::Int || k == TValueKind::Double;
}

// NULL on either side decides the result before any conversion, and Holds makes every operator
// false for it.
TOrder CompareValues(const TValue& a, const TValue& b, Qt::CaseSensitivity cs) {
    if (a.kind == TValueKind::Null || b.kind == TValueKind::Null)
        return TOrder::Null;
    const bool aText = a.kind == TValueKind::String;
    const bool bText = b.kind == TValueKind::String;
    if (aText && bText)
        return CompareTexts(a.s, b.s, cs);
    if (!aText && !bText) {
        if (IsNumeric(a.kind) && IsNumeric(b.kind)) {
            TNumber x, y;
            NumberOf(a, x);
            NumberOf(b, y);
            return CompareNumbers(x, y);
        }
        // A number against a date finds no common type here and falls through to the text
        // comparison at the end.
        if (a.kind == TValueKind::DateTime && b.kind == TValueKind::DateTime)
            return OrderOf(a.ms, b.ms);
    } else {
        // A text against a number, boolean or date: convert the text.
        const TValue& other = aText ? b : a;
        const TValue& text = aText ? a : b;
        // The converted text keeps its side (aText) so that < and > keep their meaning. '42' = 42
        // converts the text and compares equal; 'abc' = 42 does not convert and compares 'abc'
        // with '42' as text.
        if (other.kind == TValueKind::Int || other.kind == TValueKind::Double) {
            TNumber t;
            if (NumberOf(text, t))
                return aText ? CompareNumbers(t, other.n) : CompareNumbers(other.n, t);
        } else if (other.kind == TValueKind::Bool) {
            bool t = false;
            if (BoolOf(text, t))
                return aText ? OrderOf(int(t), int(other.b)) : OrderOf(int(other.b), int(t));
        } else if (other.kind == TValueKind::DateTime) {
            qint64 t = 0;
            if (DateOf(text, t))
                return aText ? OrderOf(t, other.ms) : OrderOf(other.ms, t);
        }
    }
    // No common type: compare the texts of both.
    return CompareTexts(TextOf(a), TextOf(b), cs);
}

// Unordered, which comes from NaN, satisfies only <>. Le and Ge can be written as not Greater and
// not Less because Null and Unordered are handled above.
bool Holds(TCompareOp op, TOrder order) {
    if (order == TOrder::Null)
        return false;
    if (order == TOrder::Unordered)
        return op == TCompareOp::Ne;
    switch (op) {
    case TCompareOp::Eq:
        return order == TOrder::Equal;
    case TCompareOp::Ne:
        return order != TOrder::Equal;
    case TCompareOp::Lt:
        return order == TOrder::Less;
    case TCompareOp::Gt:
        return order == TOrder::Greater;
    case TCompareOp::Le:
        return order != TOrder::Greater;
    case TCompareOp::Ge:
        return order != TOrder::Less;
    }
    return false;
}

// A bare operand used as a condition: a date or NULL is false, a number is true when it is not
// zero, and a text is true only if it reads as a true word or a nonzero number.
bool Truth(const TValue& v) {
    bool b = false;
    if (v.kind == TValueKind::DateTime || v.kind == TValueKind::Null)
        return false;
    return BoolOf(v, b) && b;
}

const char* OpText(TCompareOp op) {
    switch (op) {
    case TCompareOp::Eq:
        return "=";
    case TCompareOp::Ne:
        return "<>";
    case TCompareOp::Lt:
        return "<";
    case TCompareOp::Gt:
        return ">";
    case TCompareOp::Le:
        return "<=";
    case TCompareOp::Ge:
        return ">=";
    }
    return "?";
}

// Searches FunctionNames in order and returns '?' for a function that is not in it.
const char* FunctionText(TFunction f) {
    for (const TFunctionName& n : FunctionNames) {
        if (n.function == f)
            return n.name;
    }
    return "?";
}

// LTrim and RTrim remove any character that QChar::isSpace accepts, so they strip tabs as well as
// spaces; a function not handled here returns the text unchanged.
QString ApplyFunction(TFunction f, const QString& s) {
    switch (f) {
    case TFunction::Trim:
        return s.trimmed();
    case TFunction::LTrim: {
        qsizetype i = 0;
        while (i < s.size() && s.at(i).isSpace())
            ++i;
        return s.mid(i);
    }
    case TFunction::RTrim: {
        qsizetype n = s.size();
        while (n > 0 && s.at(n - 1).isSpace())
            --n;
        return s.left(n);
    }
    case TFunction::Upper:
        return s.toUpper();
    case TFunction::Lower:
        return s.toLower();
    }
    return s;
}

// ---------------------------------------------------------------------------
// Evaluation

class TEvaluator {
public:
    // Case sensitivity for text comparison is fixed for each evaluator from the options.
    TEvaluator(const TFilterProgram& program, TFilterOptions options)
        : P(program), FCase(options.testFlag(foCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive) {}

    // Each Evaluate entry point sets one field source: ByIndex together with Binding, ByName, or
    // Map. Read checks them in that order.
    const TFilterIndexReader* ByIndex = nullptr;
    const QList<int>* Binding = nullptr;
    const TFilterFieldReader* ByName = nullptr;
    const QVariantMap* Map = nullptr;

    // Truth of node n. And and Or keep their children as the range [a, a+b) of P.children and stop
    // at the first child that decides, so later children, and the fields they read, are not
    // evaluated for that record.
    bool Test(int n) const {
        const TNode& node = P.nodes[size_t(n)];
        switch (node.kind) {
        case TNodeKind::And:
            for (int i = node.a; i < node.a + node.b; ++i) {
                if (!Test(P.children[size_t(i)]))
                    return false;
            }
            return true;
        case TNodeKind::Or:
            for (int i = node.a; i < node.a + node.b; ++i) {
                if (Test(P.children[size_t(i)]))
                    return true;
            }
            return false;
        case TNodeKind::Not:
            return !Test(node.a);
        case TNodeKind::Compare: {
            // The two scratches are separate because both values must stay alive until
            // CompareValues; a literal is returned by reference and leaves its scratch unused.
            TValue left, right;
            return Holds(TCompareOp(node.op), CompareValues(Eval(node.a, left), Eval(node.b, right), FCase));
        }
        case TNodeKind::IsNull: {
            TValue v;
            return Eval(node.a, v).kind == TValueKind::Null;
        }
        case TNodeKind::IsNotNull: {
            TValue v;
            return Eval(node.a, v).kind != TValueKind::Null;
        }
        // Literals, fields and functions used as conditions are judged by Truth.
        default: {
            TValue v;
            return Truth(Eval(n, v));
        }
        }
    }

private:
    const TFilterProgram& P;
    Qt::CaseSensitivity FCase;

    // The value of node n: a reference to a literal, or scratch filled.
    const TValue& Eval(int n, TValue& scratch) const {
        const TNode& node = P.nodes[size_t(n)];
        switch (node.kind) {
        case TNodeKind::Literal:
            return P.literals[size_t(node.a)];
        case TNodeKind::Field: {
            QVariant v;
            Read(node.a, v);
            FromVariant(v, scratch);
            return scratch;
        }
        case TNodeKind::Function: {
            TValue argScratch;
            const TValue& arg = Eval(node.a, argScratch);
            // A function of NULL is NULL. Any other argument is turned into text first, so
            // UPPER(5) gives the text '5', which converts back to a number when it is compared
            // with one.
            if (arg.kind == TValueKind::Null) {
                scratch.kind = TValueKind::Null;
            } else {
                scratch.s = ApplyFunction(TFunction(node.op), TextOf(arg));
                scratch.kind = TValueKind::String;
            }
            return scratch;
        }
        // A boolean node used as an operand, as in (A = 1) = TRUE, is tested and becomes a Bool
        // value.
        default:
            scratch.b = Test(n);
            scratch.kind = TValueKind::Bool;
            return scratch;
        }
    }

    void Read(int slot, QVariant& v) const {
        if (ByIndex) {
            // Binding maps the field slot to the index in the list given to BindFields, so no name
            // is looked up for each record.
            v = (*ByIndex)(Binding->at(slot));
            return;
        }
        const QString& name = P.fields.at(slot);
        if (ByName) {
            if (!(*ByName)(name, v))
                NotFound(slot);
            return;
        }
        // The exact name is tried first, then a linear search without regard to case, so 'name'
        // finds the key 'Name'; if several keys differ only in case, the first in map order wins.
        auto it = Map->constFind(name);
        if (it == Map->constEnd()) {
            for (it = Map->constBegin(); it != Map->constEnd(); ++it) {
                if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                    break;
            }
        }
        // NotFound throws, so the value below is read only for a key that was found.
        if (it == Map->constEnd())
            NotFound(slot);
        v = it.value();
    }

    [[noreturn]] void NotFound(int slot) const {
        // The error carries the position of the field's first use, taken from fieldPositions.
        throw EFilterExpressionError(QStringLiteral("Field '%1' not found").arg(P.fields.at(slot)),
                                     P.fieldPositions.at(slot));
    }
};

} // namespace FilterExprDetail

using namespace FilterExprDetail;

// ---------------------------------------------------------------------------

QString FilterQuote(const QString& value) {
    QString escaped = value;
    escaped.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

namespace {
// All default-constructed expressions share this one program, so creating one allocates nothing.
std::shared_ptr<const TFilterProgram> EmptyProgram() {
    static const std::shared_ptr<const TFilterProgram> empty = std::make_shared<TFilterProgram>();
    return empty;
}
} // namespace

TFilterExpression::TFilterExpression() : FProgram(EmptyProgram()) {}
TFilterExpression::~TFilterExpression() = default;
TFilterExpression::TFilterExpression(const TFilterExpression&) = default;
TFilterExpression& TFilterExpression::operator=(const TFilterExpression&) = default;
TFilterExpression::TFilterExpression(TFilterExpression&&) noexcept = default;
TFilterExpression& TFilterExpression::operator=(TFilterExpression&&) noexcept = default;

// The program is filled completely before it is stored as a pointer to const, and copies share it
// from then on. If ParseFilterProgram throws on bad syntax, no expression is returned.
TFilterExpression TFilterExpression::Parse(const QString& text, TFilterOptions options) {
    auto program = std::make_shared<TFilterProgram>();
    program->text = text;
    ParseFilterProgram(*program);
    TFilterExpression result;
    result.FProgram = std::move(program);
    result.FOptions = options;
    return result;
}

const QString& TFilterExpression::Text() const {
    return FProgram->text;
}

bool TFilterExpression::IsEmpty() const {
    return FProgram->root < 0;
}

QStringList TFilterExpression::FieldNames() const {
    return FProgram->fields;
}

// Each slot takes the first case-insensitive match in fieldNames: the fields [Name, Age] against
// [id, AGE, name] give the binding [2, 1]. A missing field throws before FBinding and FBound
// change, so an earlier binding stays in force.
void TFilterExpression::BindFields(const QStringList& fieldNames) {
    QList<int> binding;
    binding.reserve(FProgram->fields.size());
    for (qsizetype slot = 0; slot < FProgram->fields.size(); ++slot) {
        const QString& name = FProgram->fields.at(slot);
        qsizetype index = -1;
        for (qsizetype i = 0; i < fieldNames.size(); ++i) {
            if (fieldNames.at(i).compare(name, Qt::CaseInsensitive) == 0) {
                index = i;
                break;
            }
        }
        if (index < 0)
            throw EFilterExpressionError(QStringLiteral("Field '%1' not found").arg(name),
                                         FProgram->fieldPositions.at(slot));
        binding.append(int(index));
    }
    FBinding = binding;
    FBound = true;
}

bool TFilterExpression::IsBound() const {
    return FBound;
}

// An empty expression passes without calling the reader.
bool TFilterExpression::Evaluate(const TFilterFieldReader& reader) const {
    if (FProgram->root < 0)
        return true;
    TEvaluator e(*FProgram, FOptions);
    e.ByName = &reader;
    return e.Test(FProgram->root);
}

bool TFilterExpression::Evaluate(const QVariantMap& record) const {
    if (FProgram->root < 0)
        return true;
    TEvaluator e(*FProgram, FOptions);
    e.Map = &record;
    return e.Test(FProgram->root);
}

bool TFilterExpression::EvaluateBound(const TFilterIndexReader& reader) const {
    if (FProgram->root < 0)
        return true;
    // A binding is needed only when there is something to evaluate; an empty expression passes
    // even when unbound.
    if (!FBound)
        throw Exception(
            QStringLiteral("The fields of the filter expression \"%1\" are not bound.").arg(Text()));
    TEvaluator e(*FProgram, FOptions);
    e.ByIndex = &reader;
    e.Binding = &FBinding;
    return e.Test(FProgram->root);
}

// WriteFilterNode rebuilds the text from the tree rather than returning the text as it was parsed.
QString TFilterExpression::ToText() const {
    if (FProgram->root < 0)
        return QString();
    return WriteFilterNode(*FProgram, FProgram->root);
}
