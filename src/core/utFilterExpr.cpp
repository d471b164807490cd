#include "core/utFilterExpr.h"

#include "core/utDateFormat.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>
#include <limits>
#include <vector>

namespace FilterExprDetail {

enum class TValueKind : quint8 { Null, Bool, Int, Double, String, DateTime };

struct TNumber {
    bool isInt = true;
    qint64 i = 0;
    double d = 0;
};

// A text written in the expression carries its conversions, worked out once
// when parsing, so that comparing it with numbers, booleans or dates costs
// nothing per row.
struct TTextConversions {
    bool numberOk = false;
    TNumber number;
    bool boolOk = false;
    bool boolValue = false;
    bool dateOk = false;
    qint64 date = 0;
};

// One value during evaluation; kept small, as two are made for every
// comparison of every row.  Date-times are local wall-clock milliseconds
// (Julian day * 86400000 + milliseconds of the day), which order like the
// local date-times themselves without any time-zone work per row.
struct TValue {
    TValueKind kind = TValueKind::Null;
    bool b = false;
    TNumber n;     // Int and Double
    qint64 ms = 0; // DateTime
    QString s;
    const TTextConversions* conv = nullptr; // texts of the expression only
};

constexpr qint64 MSecsPerDay = 86400000;

qint64 LocalMSecs(const QDate& d, const QTime& t) {
    return d.toJulianDay() * MSecsPerDay + (t.isValid() ? t.msecsSinceStartOfDay() : 0);
}

qint64 LocalMSecs(const QDateTime& dt) {
    if (dt.timeSpec() == Qt::LocalTime)
        return LocalMSecs(dt.date(), dt.time());
    const QDateTime local = dt.toLocalTime();
    return LocalMSecs(local.date(), local.time());
}

QDateTime FromLocalMSecs(qint64 ms) {
    qint64 day = ms / MSecsPerDay;
    qint64 rest = ms % MSecsPerDay;
    if (rest < 0) {
        rest += MSecsPerDay;
        --day;
    }
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(rest)));
}

enum class TNodeKind : quint8 { Literal, Field, Function, Compare, IsNull, IsNotNull, And, Or, Not };
enum class TCompareOp : quint8 { Eq, Ne, Lt, Gt, Le, Ge };
enum class TFunction : quint8 { Trim, LTrim, RTrim, Upper, Lower };

struct TNode {
    TNodeKind kind = TNodeKind::Literal;
    quint8 op = 0; // TCompareOp or TFunction
    // Literal: index of the literal; Field: field slot; Function, IsNull,
    // IsNotNull, Not: the operand node; Compare: left node; And, Or: index of
    // the first child in the children list.
    int a = -1;
    // Compare: right node; And, Or: number of children.
    int b = -1;
    int position = 0;
};

bool IsBooleanNode(TNodeKind kind) {
    return kind == TNodeKind::Compare || kind == TNodeKind::IsNull || kind == TNodeKind::IsNotNull ||
           kind == TNodeKind::And || kind == TNodeKind::Or || kind == TNodeKind::Not;
}

// ---------------------------------------------------------------------------
// Conversions

QStringView ChopTrailingBlanks(QStringView s) {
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

bool TextToDate(const QString& s, qint64& value) {
    if (s.trimmed().isEmpty())
        return false;
    const QDateTime dt = ParseShortDateTime(s);
    if (!dt.isValid())
        return false;
    value = LocalMSecs(dt);
    return true;
}

TTextConversions ConvertText(const QString& s) {
    TTextConversions c;
    c.numberOk = TextToNumber(s, c.number);
    c.boolOk = TextToBool(s, c.boolValue);
    c.dateOk = TextToDate(s, c.date);
    return c;
}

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
        out.ms = LocalMSecs(*static_cast<const QDate*>(v.constData()), QTime(0, 0));
        return;
    case QMetaType::QDateTime:
        out.kind = TValueKind::DateTime;
        out.ms = LocalMSecs(*static_cast<const QDateTime*>(v.constData()));
        return;
    case QMetaType::QTime:
        out.kind = TValueKind::String;
        out.s = v.toTime().toString(QStringLiteral("HH:mm:ss"));
        return;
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

template <typename T> TOrder OrderOf(const T& a, const T& b) {
    if (a < b)
        return TOrder::Less;
    if (b < a)
        return TOrder::Greater;
    return TOrder::Equal;
}

TOrder CompareNumbers(const TNumber& a, const TNumber& b) {
    if (a.isInt && b.isInt)
        return OrderOf(a.i, b.i);
    const double x = a.isInt ? double(a.i) : a.d;
    const double y = b.isInt ? double(b.i) : b.d;
    if (std::isnan(x) || std::isnan(y))
        return TOrder::Unordered;
    return OrderOf(x, y);
}

TOrder CompareTexts(QStringView a, QStringView b, Qt::CaseSensitivity cs) {
    const int r = ChopTrailingBlanks(a).compare(ChopTrailingBlanks(b), cs);
    return r < 0 ? TOrder::Less : (r > 0 ? TOrder::Greater : TOrder::Equal);
}

bool IsNumeric(TValueKind k) {
    return k == TValueKind::Bool || k == TValueKind::Int || k == TValueKind::Double;
}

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
        if (a.kind == TValueKind::DateTime && b.kind == TValueKind::DateTime)
            return OrderOf(a.ms, b.ms);
    } else {
        // A text against a number, boolean or date: convert the text.
        const TValue& other = aText ? b : a;
        const TValue& text = aText ? a : b;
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

struct TFunctionName {
    const char* name;
    TFunction function;
};
constexpr TFunctionName FunctionNames[] = {{"TRIM", TFunction::Trim},
                                           {"LTRIM", TFunction::LTrim},
                                           {"RTRIM", TFunction::RTrim},
                                           {"UPPER", TFunction::Upper},
                                           {"LOWER", TFunction::Lower}};

const char* FunctionText(TFunction f) {
    for (const TFunctionName& n : FunctionNames) {
        if (n.function == f)
            return n.name;
    }
    return "?";
}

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

const char* const Keywords[] = {"AND", "OR", "NOT", "IS", "NULL", "TRUE", "FALSE"};

bool IsKeywordText(QStringView s) {
    for (const char* k : Keywords) {
        if (s.compare(QLatin1String(k), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool IsNameStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_');
}

bool IsNamePart(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#') ||
           c == QLatin1Char('@');
}

} // namespace FilterExprDetail

using namespace FilterExprDetail;

struct TFilterProgram {
    QString text;
    std::vector<TNode> nodes;
    std::vector<int> children;
    std::vector<TValue> literals;
    std::vector<TTextConversions> conversions; // literal -> conversions of a text literal
    QStringList fields;                        // field slot -> name as first written
    QList<int> fieldPositions;                 // field slot -> position of the first use
    int root = -1;                             // -1: empty expression
};

// ---------------------------------------------------------------------------
// Parser

namespace FilterExprDetail {

enum class TTokenKind : quint8 { End, Name, BracketName, Text, Number, LParen, RParen, Op, Minus, Plus };

struct TToken {
    TTokenKind kind = TTokenKind::End;
    int position = 1; // from 1
    qsizetype start = 0;
    qsizetype length = 0;
    QString value; // Name, BracketName: the name; Text: the text without quotes
    TCompareOp op = TCompareOp::Eq;
    TNumber number;
};

class TParser {
public:
    TParser(const QString& text, TFilterProgram& program) : FText(text), P(program) {}

    void Run() {
        Advance();
        if (FTok.kind == TTokenKind::End)
            return;
        P.root = ParseOr();
        if (FTok.kind != TTokenKind::End)
            Fail(QStringLiteral("unexpected %1").arg(Describe(FTok)), FTok.position);
        // The lists are complete: texts may now point at their conversions.
        for (size_t i = 0; i < P.literals.size(); ++i) {
            if (P.literals[i].kind == TValueKind::String)
                P.literals[i].conv = &P.conversions[i];
        }
    }

private:
    static constexpr int MaxDepth = 200;

    const QString& FText;
    TFilterProgram& P;
    qsizetype FPos = 0;
    TToken FTok;
    int FDepth = 0;

    [[noreturn]] void Fail(const QString& what, int position) const {
        throw EFilterExpressionError(QStringLiteral("Invalid filter expression \"%1\": %2 at position %3.")
                                         .arg(FText, what)
                                         .arg(position),
                                     position);
    }

    QString Describe(const TToken& t) const {
        if (t.kind == TTokenKind::End)
            return QStringLiteral("end of expression");
        return QLatin1Char('"') + FText.mid(t.start, t.length) + QLatin1Char('"');
    }

    // ----- tokens

    void Advance() {
        const qsizetype n = FText.size();
        while (FPos < n && FText.at(FPos).isSpace())
            ++FPos;
        FTok = TToken();
        FTok.start = FPos;
        FTok.position = int(FPos) + 1;
        if (FPos >= n) {
            FTok.kind = TTokenKind::End;
            return;
        }
        const QChar c = FText.at(FPos);
        const QChar next = FPos + 1 < n ? FText.at(FPos + 1) : QChar();
        if (c == QLatin1Char('\'')) {
            LexText();
        } else if (c == QLatin1Char('[')) {
            LexBracketName();
        } else if (c.isDigit() || (c == QLatin1Char('.') && next.isDigit())) {
            LexNumber();
        } else if (IsNameStart(c)) {
            while (FPos < n && IsNamePart(FText.at(FPos)))
                ++FPos;
            FTok.kind = TTokenKind::Name;
            FTok.value = FText.mid(FTok.start, FPos - FTok.start);
        } else if (c == QLatin1Char('(')) {
            FTok.kind = TTokenKind::LParen;
            ++FPos;
        } else if (c == QLatin1Char(')')) {
            FTok.kind = TTokenKind::RParen;
            ++FPos;
        } else if (c == QLatin1Char('-')) {
            FTok.kind = TTokenKind::Minus;
            ++FPos;
        } else if (c == QLatin1Char('+')) {
            FTok.kind = TTokenKind::Plus;
            ++FPos;
        } else if (c == QLatin1Char('=')) {
            SetOp(TCompareOp::Eq, 1);
        } else if (c == QLatin1Char('<')) {
            if (next == QLatin1Char('>'))
                SetOp(TCompareOp::Ne, 2);
            else if (next == QLatin1Char('='))
                SetOp(TCompareOp::Le, 2);
            else
                SetOp(TCompareOp::Lt, 1);
        } else if (c == QLatin1Char('>')) {
            if (next == QLatin1Char('='))
                SetOp(TCompareOp::Ge, 2);
            else
                SetOp(TCompareOp::Gt, 1);
        } else if (c == QLatin1Char('!') && next == QLatin1Char('=')) {
            SetOp(TCompareOp::Ne, 2);
        } else {
            Fail(QStringLiteral("unexpected character \"%1\"").arg(c), FTok.position);
        }
        FTok.length = FPos - FTok.start;
    }

    void SetOp(TCompareOp op, int length) {
        FTok.kind = TTokenKind::Op;
        FTok.op = op;
        FPos += length;
    }

    void LexText() {
        const qsizetype n = FText.size();
        ++FPos; // opening quote
        QString value;
        for (;;) {
            if (FPos >= n)
                Fail(QStringLiteral("unterminated text"), FTok.position);
            const QChar c = FText.at(FPos);
            if (c == QLatin1Char('\'')) {
                if (FPos + 1 < n && FText.at(FPos + 1) == QLatin1Char('\'')) {
                    value += c;
                    FPos += 2;
                    continue;
                }
                ++FPos;
                break;
            }
            value += c;
            ++FPos;
        }
        FTok.kind = TTokenKind::Text;
        FTok.value = value;
    }

    void LexBracketName() {
        const qsizetype n = FText.size();
        ++FPos; // [
        QString value;
        for (;;) {
            if (FPos >= n)
                Fail(QStringLiteral("unterminated field name"), FTok.position);
            const QChar c = FText.at(FPos);
            if (c == QLatin1Char(']')) {
                if (FPos + 1 < n && FText.at(FPos + 1) == QLatin1Char(']')) {
                    value += c;
                    FPos += 2;
                    continue;
                }
                ++FPos;
                break;
            }
            value += c;
            ++FPos;
        }
        if (value.trimmed().isEmpty())
            Fail(QStringLiteral("empty field name"), FTok.position);
        FTok.kind = TTokenKind::BracketName;
        FTok.value = value;
    }

    void LexNumber() {
        const qsizetype n = FText.size();
        auto digits = [&] {
            while (FPos < n && FText.at(FPos).isDigit())
                ++FPos;
        };
        bool integral = true;
        digits();
        if (FPos < n && FText.at(FPos) == QLatin1Char('.')) {
            integral = false;
            ++FPos;
            digits();
        }
        if (FPos < n && (FText.at(FPos) == QLatin1Char('e') || FText.at(FPos) == QLatin1Char('E'))) {
            qsizetype p = FPos + 1;
            if (p < n && (FText.at(p) == QLatin1Char('+') || FText.at(p) == QLatin1Char('-')))
                ++p;
            if (p < n && FText.at(p).isDigit()) {
                integral = false;
                FPos = p;
                digits();
            }
        }
        // A number runs into a name or another point: "12abc", "1.2.3".
        if (FPos < n && (IsNamePart(FText.at(FPos)) || FText.at(FPos) == QLatin1Char('.'))) {
            while (FPos < n && (IsNamePart(FText.at(FPos)) || FText.at(FPos) == QLatin1Char('.')))
                ++FPos;
            Fail(QStringLiteral("invalid number \"%1\"").arg(FText.mid(FTok.start, FPos - FTok.start)),
                 FTok.position);
        }
        const QStringView text = QStringView(FText).mid(FTok.start, FPos - FTok.start);
        bool ok = false;
        FTok.kind = TTokenKind::Number;
        if (integral) {
            const qint64 i = text.toLongLong(&ok);
            if (ok) {
                FTok.number = TNumber{true, i, double(i)};
                return;
            }
        }
        const double d = text.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            Fail(QStringLiteral("invalid number \"%1\"").arg(text), FTok.position);
        FTok.number = TNumber{false, 0, d};
    }

    bool IsKeyword(const char* keyword) const {
        return FTok.kind == TTokenKind::Name &&
               FTok.value.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
    }

    // ----- tree

    int AddNode(const TNode& node) {
        P.nodes.push_back(node);
        return int(P.nodes.size()) - 1;
    }

    int AddLiteral(TValue value, int position) {
        P.conversions.push_back(value.kind == TValueKind::String ? ConvertText(value.s) : TTextConversions());
        P.literals.push_back(std::move(value));
        TNode node;
        node.kind = TNodeKind::Literal;
        node.a = int(P.literals.size()) - 1;
        node.position = position;
        return AddNode(node);
    }

    int AddBoolLiteral(bool b, int position) {
        TValue v;
        v.kind = TValueKind::Bool;
        v.b = b;
        return AddLiteral(v, position);
    }

    int AddField(const QString& name, int position) {
        qsizetype slot = -1;
        for (qsizetype i = 0; i < P.fields.size(); ++i) {
            if (P.fields.at(i).compare(name, Qt::CaseInsensitive) == 0) {
                slot = i;
                break;
            }
        }
        if (slot < 0) {
            P.fields.append(name);
            P.fieldPositions.append(position);
            slot = P.fields.size() - 1;
        }
        TNode node;
        node.kind = TNodeKind::Field;
        node.a = int(slot);
        node.position = position;
        return AddNode(node);
    }

    bool IsNullLiteral(int node) const {
        const TNode& n = P.nodes[size_t(node)];
        return n.kind == TNodeKind::Literal && P.literals[size_t(n.a)].kind == TValueKind::Null;
    }

    void Enter(int position) {
        if (++FDepth > MaxDepth)
            Fail(QStringLiteral("expression nested too deeply"), position);
    }

    void Leave() { --FDepth; }

    // ----- grammar

    int ParseGroup(TNodeKind kind, const char* keyword, int (TParser::*parseItem)()) {
        const int position = FTok.position;
        const int first = (this->*parseItem)();
        if (!IsKeyword(keyword))
            return first;
        std::vector<int> items{first};
        while (IsKeyword(keyword)) {
            Advance();
            items.push_back((this->*parseItem)());
        }
        TNode node;
        node.kind = kind;
        node.a = int(P.children.size());
        node.b = int(items.size());
        node.position = position;
        P.children.insert(P.children.end(), items.begin(), items.end());
        return AddNode(node);
    }

    int ParseOr() { return ParseGroup(TNodeKind::Or, "OR", &TParser::ParseAnd); }

    int ParseAnd() { return ParseGroup(TNodeKind::And, "AND", &TParser::ParseNot); }

    int ParseNot() {
        if (!IsKeyword("NOT"))
            return ParseComparison();
        const int position = FTok.position;
        Advance();
        Enter(position);
        TNode node;
        node.kind = TNodeKind::Not;
        node.a = ParseNot();
        node.position = position;
        Leave();
        return AddNode(node);
    }

    int ParseComparison() {
        const int position = FTok.position;
        const int left = ParseOperand();
        if (IsKeyword("IS")) {
            Advance();
            bool negated = false;
            if (IsKeyword("NOT")) {
                negated = true;
                Advance();
            }
            if (!IsKeyword("NULL"))
                Fail(QStringLiteral("NULL expected after IS"), FTok.position);
            Advance();
            TNode node;
            node.kind = negated ? TNodeKind::IsNotNull : TNodeKind::IsNull;
            node.a = left;
            node.position = position;
            return AddNode(node);
        }
        if (FTok.kind != TTokenKind::Op)
            return left;
        const TCompareOp op = FTok.op;
        Advance();
        const int right = ParseOperand();
        const bool leftNull = IsNullLiteral(left);
        const bool rightNull = IsNullLiteral(right);
        if ((op == TCompareOp::Eq || op == TCompareOp::Ne) && (leftNull || rightNull)) {
            // X = NULL tests for null, X <> NULL for a value.
            if (leftNull && rightNull)
                return AddBoolLiteral(op == TCompareOp::Eq, position);
            TNode node;
            node.kind = op == TCompareOp::Eq ? TNodeKind::IsNull : TNodeKind::IsNotNull;
            node.a = leftNull ? right : left;
            node.position = position;
            return AddNode(node);
        }
        TNode node;
        node.kind = TNodeKind::Compare;
        node.op = quint8(op);
        node.a = left;
        node.b = right;
        node.position = position;
        return AddNode(node);
    }

    int ParseOperand() {
        const int position = FTok.position;
        switch (FTok.kind) {
        case TTokenKind::LParen: {
            Enter(position);
            Advance();
            const int inner = ParseOr();
            if (FTok.kind != TTokenKind::RParen)
                Fail(QStringLiteral("\")\" expected instead of %1").arg(Describe(FTok)), FTok.position);
            Advance();
            Leave();
            return inner;
        }
        case TTokenKind::Text: {
            TValue v;
            v.kind = TValueKind::String;
            v.s = FTok.value;
            Advance();
            return AddLiteral(std::move(v), position);
        }
        case TTokenKind::Number:
        case TTokenKind::Minus:
        case TTokenKind::Plus: {
            bool negative = false;
            if (FTok.kind != TTokenKind::Number) {
                negative = FTok.kind == TTokenKind::Minus;
                Advance();
                if (FTok.kind != TTokenKind::Number)
                    Fail(QStringLiteral("number expected instead of %1").arg(Describe(FTok)), FTok.position);
            }
            TValue v;
            v.n = FTok.number;
            if (negative) {
                if (v.n.isInt && v.n.i != std::numeric_limits<qint64>::min())
                    v.n.i = -v.n.i;
                else
                    v.n.isInt = false;
                v.n.d = -v.n.d;
            }
            v.kind = v.n.isInt ? TValueKind::Int : TValueKind::Double;
            Advance();
            return AddLiteral(std::move(v), position);
        }
        case TTokenKind::BracketName: {
            const QString name = FTok.value;
            Advance();
            return AddField(name, position);
        }
        case TTokenKind::Name:
            return ParseNameOperand();
        case TTokenKind::End:
            Fail(QStringLiteral("unexpected end of expression"), position);
        default:
            Fail(QStringLiteral("value or field expected instead of %1").arg(Describe(FTok)), position);
        }
    }

    int ParseNameOperand() {
        const int position = FTok.position;
        if (IsKeyword("TRUE") || IsKeyword("FALSE")) {
            const bool b = IsKeyword("TRUE");
            Advance();
            return AddBoolLiteral(b, position);
        }
        if (IsKeyword("NULL")) {
            Advance();
            return AddLiteral(TValue(), position);
        }
        if (IsKeywordText(FTok.value))
            Fail(QStringLiteral("value or field expected instead of %1").arg(Describe(FTok)), position);
        const QString name = FTok.value;
        Advance();
        if (FTok.kind != TTokenKind::LParen)
            return AddField(name, position);
        // A function call.
        const TFunctionName* function = nullptr;
        for (const TFunctionName& f : FunctionNames) {
            if (name.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0)
                function = &f;
        }
        if (!function)
            Fail(QStringLiteral("unknown function \"%1\"").arg(name), position);
        Enter(position);
        Advance();
        TNode node;
        node.kind = TNodeKind::Function;
        node.op = quint8(function->function);
        node.a = ParseOr();
        node.position = position;
        if (FTok.kind != TTokenKind::RParen)
            Fail(QStringLiteral("\")\" expected instead of %1").arg(Describe(FTok)), FTok.position);
        Advance();
        Leave();
        return AddNode(node);
    }
};

// ---------------------------------------------------------------------------
// Evaluation

class TEvaluator {
public:
    TEvaluator(const TFilterProgram& program, TFilterOptions options)
        : P(program), FCase(options.testFlag(foCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive) {}

    const TFilterIndexReader* ByIndex = nullptr;
    const QList<int>* Binding = nullptr;
    const TFilterFieldReader* ByName = nullptr;
    const QVariantMap* Map = nullptr;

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
            if (arg.kind == TValueKind::Null) {
                scratch.kind = TValueKind::Null;
            } else {
                scratch.s = ApplyFunction(TFunction(node.op), TextOf(arg));
                scratch.kind = TValueKind::String;
            }
            return scratch;
        }
        default:
            scratch.b = Test(n);
            scratch.kind = TValueKind::Bool;
            return scratch;
        }
    }

    void Read(int slot, QVariant& v) const {
        if (ByIndex) {
            v = (*ByIndex)(Binding->at(slot));
            return;
        }
        const QString& name = P.fields.at(slot);
        if (ByName) {
            if (!(*ByName)(name, v))
                NotFound(slot);
            return;
        }
        auto it = Map->constFind(name);
        if (it == Map->constEnd()) {
            for (it = Map->constBegin(); it != Map->constEnd(); ++it) {
                if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                    break;
            }
        }
        if (it == Map->constEnd())
            NotFound(slot);
        v = it.value();
    }

    [[noreturn]] void NotFound(int slot) const {
        throw EFilterExpressionError(QStringLiteral("Field '%1' not found").arg(P.fields.at(slot)),
                                     P.fieldPositions.at(slot));
    }
};

// ---------------------------------------------------------------------------
// Writing the tree back as text

class TWriter {
public:
    explicit TWriter(const TFilterProgram& program) : P(program) {}

    QString Write(int n) const {
        const TNode& node = P.nodes[size_t(n)];
        switch (node.kind) {
        case TNodeKind::Literal:
            return LiteralText(P.literals[size_t(node.a)]);
        case TNodeKind::Field:
            return FieldText(P.fields.at(node.a));
        case TNodeKind::Function:
            return QLatin1String(FunctionText(TFunction(node.op))) + QLatin1Char('(') + Write(node.a) +
                   QLatin1Char(')');
        case TNodeKind::Compare:
            return Operand(node.a) + QLatin1Char(' ') + QLatin1String(OpText(TCompareOp(node.op))) +
                   QLatin1Char(' ') + Operand(node.b);
        case TNodeKind::IsNull:
            return Operand(node.a) + QStringLiteral(" IS NULL");
        case TNodeKind::IsNotNull:
            return Operand(node.a) + QStringLiteral(" IS NOT NULL");
        case TNodeKind::Not:
            return QStringLiteral("NOT (") + Write(node.a) + QLatin1Char(')');
        case TNodeKind::And:
        case TNodeKind::Or: {
            QStringList parts;
            for (int i = node.a; i < node.a + node.b; ++i) {
                const int child = P.children[size_t(i)];
                const TNodeKind k = P.nodes[size_t(child)].kind;
                const QString text = Write(child);
                parts.append(k == TNodeKind::And || k == TNodeKind::Or
                                 ? QLatin1Char('(') + text + QLatin1Char(')')
                                 : text);
            }
            return parts.join(node.kind == TNodeKind::And ? QStringLiteral(" AND ") : QStringLiteral(" OR "));
        }
        }
        return QString();
    }

private:
    const TFilterProgram& P;

    QString Operand(int n) const {
        const QString text = Write(n);
        return IsBooleanNode(P.nodes[size_t(n)].kind) ? QLatin1Char('(') + text + QLatin1Char(')') : text;
    }

    static QString LiteralText(const TValue& v) {
        switch (v.kind) {
        case TValueKind::Null:
            return QStringLiteral("NULL");
        case TValueKind::String:
            return FilterQuote(v.s);
        case TValueKind::Double: {
            QString t = NumberText(v.n);
            if (!t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e')))
                t += QStringLiteral(".0");
            return t;
        }
        default:
            return TextOf(v);
        }
    }

    static QString FieldText(const QString& name) {
        bool plain = !name.isEmpty() && IsNameStart(name.at(0)) && !IsKeywordText(name);
        for (qsizetype i = 1; plain && i < name.size(); ++i)
            plain = IsNamePart(name.at(i));
        if (plain)
            return name;
        QString escaped = name;
        escaped.replace(QLatin1Char(']'), QStringLiteral("]]"));
        return QLatin1Char('[') + escaped + QLatin1Char(']');
    }
};

} // namespace FilterExprDetail

// ---------------------------------------------------------------------------

QString FilterQuote(const QString& value) {
    QString escaped = value;
    escaped.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

namespace {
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

TFilterExpression TFilterExpression::Parse(const QString& text, TFilterOptions options) {
    auto program = std::make_shared<TFilterProgram>();
    program->text = text;
    TParser(program->text, *program).Run();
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
    if (!FBound)
        throw Exception(
            QStringLiteral("The fields of the filter expression \"%1\" are not bound.").arg(Text()));
    TEvaluator e(*FProgram, FOptions);
    e.ByIndex = &reader;
    e.Binding = &FBinding;
    return e.Test(FProgram->root);
}

QString TFilterExpression::ToText() const {
    if (FProgram->root < 0)
        return QString();
    return TWriter(*FProgram).Write(FProgram->root);
}
