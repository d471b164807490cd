// The tokenizer and parser of filter expressions, and the writer that turns
// a parsed tree back into text.

#include "core/utFilterExprTree.h"

#include <QChar>

namespace FilterExprDetail {

// Field names that match any of these words, in any letter case, are not read as plain names: the
// parser rejects them in operand position, and FieldText writes them in brackets.
const char* const Keywords[] = {"AND", "OR", "NOT", "IS", "NULL", "TRUE", "FALSE"};

// The comparison ignores letter case, so "and" and "Null" count as keywords too.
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

// Digits and '$', '#', '@' may follow the first character of a name but cannot start one, so "a1$"
// is one name while "1a" goes to LexNumber.
bool IsNamePart(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#') ||
           c == QLatin1Char('@');
}

enum class TTokenKind : quint8 { End, Name, BracketName, Text, Number, LParen, RParen, Op, Minus, Plus };

// The position counts from 1 and is used in error messages; start and length index into the
// expression text, so Describe can quote the token exactly as written.
struct TToken {
    TTokenKind kind = TTokenKind::End;
    int position = 1; // from 1
    qsizetype start = 0;
    qsizetype length = 0;
    QString value; // Name, BracketName: the name; Text: the text without quotes
    TCompareOp op = TCompareOp::Eq;
    TNumber number;
};

// A recursive-descent parser with one token of lookahead in FTok. Each Parse method starts on the
// current token and leaves FTok on the first token it did not consume. It appends nodes, children,
// literals and fields to the program and returns node indices.
class TParser {
public:
    TParser(const QString& text, TFilterProgram& program) : FText(text), P(program) {}

    // An expression that is empty or only whitespace leaves the root untouched.
    void Run() {
        Advance();
        if (FTok.kind == TTokenKind::End)
            return;
        P.root = ParseOr();
        if (FTok.kind != TTokenKind::End)
            Fail(QStringLiteral("unexpected %1").arg(Describe(FTok)), FTok.position);
        // The lists are complete: texts may now point at their conversions.
        for (size_t i = 0; i < P.literals.size(); ++i) {
            // AddLiteral pushes to conversions and literals together, so index i names the same
            // literal in both. The addresses are taken only here because push_back may reallocate
            // a vector and move its elements while parsing.
            if (P.literals[i].kind == TValueKind::String)
                P.literals[i].conv = &P.conversions[i];
        }
    }

private:
    // Counts the nesting of parentheses, NOT and function calls through Enter. It bounds recursion
    // for input such as thousands of "(" characters.
    static constexpr int MaxDepth = 200;

    // A reference: the text must outlive the parser. ParseFilterProgram passes the program's own
    // text.
    const QString& FText;
    TFilterProgram& P;
    qsizetype FPos = 0;
    TToken FTok;
    int FDepth = 0;

    // Never returns; the whole expression text goes into the message, and the position also goes
    // into the exception.
    [[noreturn]] void Fail(const QString& what, int position) const {
        throw EFilterExpressionError(QStringLiteral("Invalid filter expression \"%1\": %2 at position %3.")
                                         .arg(FText, what)
                                         .arg(position),
                                     position);
    }

    // Quotes the token's raw source slice, so a text token is shown with its quotes and doubled
    // quotes as typed.
    QString Describe(const TToken& t) const {
        if (t.kind == TTokenKind::End)
            return QStringLiteral("end of expression");
        return QLatin1Char('"') + FText.mid(t.start, t.length) + QLatin1Char('"');
    }

    // ----- tokens

    void Advance() {
        // Whitespace is skipped before every token, so "a>=1" and "a >= 1" lex alike. The token's
        // start and position are fixed before the first character decides its kind.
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
            // The two-character operators are tried first: "<>" is Ne and "<=" is Le, and only a
            // bare "<" is Lt.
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
        // Each branch has moved FPos past its token, so the length covers the token for every
        // kind.
        FTok.length = FPos - FTok.start;
    }

    void SetOp(TCompareOp op, int length) {
        FTok.kind = TTokenKind::Op;
        FTok.op = op;
        FPos += length;
    }

    // Two quotes in a row stand for one quote, so 'it''s' gives it's. A text missing its closing
    // quote fails at the position of the opening quote.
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

    // Works like LexText with "]]" standing for "]", so [a]]b] names a]b. Spaces inside are kept,
    // but a name of only whitespace is rejected.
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

    // Reads digits, an optional fraction and an optional exponent. "12" stays an integer, while
    // "1.5", ".5" and "2e3" are doubles.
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
        // The exponent is taken only when a digit follows the optional sign. Otherwise FPos stays
        // on the "e", and the check below rejects, for example, "1e" as an invalid number.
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
            // The whole run is consumed first so that the message quotes all of it, such as
            // "1.2.3".
            while (FPos < n && (IsNamePart(FText.at(FPos)) || FText.at(FPos) == QLatin1Char('.')))
                ++FPos;
            Fail(QStringLiteral("invalid number \"%1\"").arg(FText.mid(FTok.start, FPos - FTok.start)),
                 FTok.position);
        }
        const QStringView text = QStringView(FText).mid(FTok.start, FPos - FTok.start);
        bool ok = false;
        FTok.kind = TTokenKind::Number;
        // An integer too large for qint64, such as 9223372036854775808, fails toLongLong and is
        // read as a double instead.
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

    // Only Name tokens can be keywords, so [AND] in brackets is always a field.
    bool IsKeyword(const char* keyword) const {
        return FTok.kind == TTokenKind::Name &&
               FTok.value.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
    }

    // ----- tree

    int AddNode(const TNode& node) {
        // Every node is added after its operands, so operands always have smaller indices than the
        // node that uses them.
        P.nodes.push_back(node);
        return int(P.nodes.size()) - 1;
    }

    int AddLiteral(TValue value, int position) {
        // A default conversion entry is pushed for literals that are not text so that the two
        // vectors keep equal lengths. The conv pointer is set later, in Run.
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
        // Field slots are shared case-insensitively: "Name = 'a' OR NAME = 'b'" uses one slot,
        // which keeps the first spelling "Name" and its position.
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
        // Enter and Leave are paired. When Fail throws, the unmatched Leave no longer matters
        // because the parse is abandoned.
        if (++FDepth > MaxDepth)
            Fail(QStringLiteral("expression nested too deeply"), position);
    }

    void Leave() { --FDepth; }

    // ----- grammar

    int ParseGroup(TNodeKind kind, const char* keyword, int (TParser::*parseItem)()) {
        // Flattens a chain such as "a OR b OR c" into one node with three children. A single item
        // is returned as is, with no group node. The item indices are collected locally and
        // appended in one block because nested items append their own children while they are
        // parsed. This keeps each group's children contiguous at a .. a+b-1.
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

    // Binding grows from OR to AND, then NOT, then comparison, so "a=1 OR b=2 AND c=3" groups b
    // and c first.
    int ParseOr() { return ParseGroup(TNodeKind::Or, "OR", &TParser::ParseAnd); }

    int ParseAnd() { return ParseGroup(TNodeKind::And, "AND", &TParser::ParseNot); }

    // NOT recurses on itself, so "NOT NOT x" nests two Not nodes, and each level counts toward
    // MaxDepth.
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

    // Takes at most one comparison: in "a = b = c" the second "=" is left over, and Run then fails
    // with unexpected "=".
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
        // Only = and <> are rewritten; other operators with NULL stay ordinary Compare nodes.
        // "NULL = NULL" becomes the literal TRUE and "NULL <> NULL" becomes FALSE. "x = NULL"
        // becomes IsNull on x, whichever side the NULL is on.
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

    // Parentheses make no node of their own; the inner expression's node is returned, and its
    // position is the inner one.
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
        // A sign is accepted only directly before a number, so "-x" fails with "number expected".
        // Negation flips both representations. For "-9223372036854775808", the lexer already holds
        // a double, and the value stays a double.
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
            // Fail never returns, so neither case falls through or needs a return.
            Fail(QStringLiteral("unexpected end of expression"), position);
        default:
            Fail(QStringLiteral("value or field expected instead of %1").arg(Describe(FTok)), position);
        }
    }

    // TRUE, FALSE and NULL become literals, and the other keywords are rejected here, as in "AND =
    // 1". A name followed by "(" is a function call, even with spaces between, and the function
    // name is matched case-insensitively against FunctionNames. Its argument is a full ParseOr
    // expression.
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
// Writing the tree back as text

class TWriter {
public:
    // Turns a node back into expression text, adding parentheses wherever the parser would
    // otherwise group the result differently when it reads it again.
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
            // NOT always wraps its operand, giving "NOT (a = 1)", so the operand's own operators
            // cannot regroup around the NOT.
            return QStringLiteral("NOT (") + Write(node.a) + QLatin1Char(')');
        case TNodeKind::And:
        // A nested AND or OR child is wrapped, as in "a = 1 AND (b = 2 OR c = 3)". Without the
        // parentheses, AND's tighter binding would regroup the text on reparse.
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

    // A truth used as a comparison operand is wrapped, so "(a = 1) = TRUE" does not come out as "a
    // = 1 = TRUE", which the parser rejects.
    QString Operand(int n) const {
        const QString text = Write(n);
        return IsBooleanNode(P.nodes[size_t(n)].kind) ? QLatin1Char('(') + text + QLatin1Char(')') : text;
    }

    // If a double's text has neither "." nor "e", as in "2", ".0" is appended so that the lexer
    // reads it back as a double rather than an integer.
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

    // A name is written bare only when the lexer would read it back as one Name token that is not
    // a keyword. Otherwise it is bracketed with "]" doubled: "Order Date" becomes [Order Date],
    // "a]b" becomes [a]]b] and "OR" becomes [OR].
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

void ParseFilterProgram(TFilterProgram& program) {
    // The parser appends to the program's vectors and does not clear them, so node and literal
    // indices start at 0 only for a fresh program.
    TParser(program.text, program).Run();
}

QString WriteFilterNode(const TFilterProgram& program, int n) {
    return TWriter(program).Write(n);
}

} // namespace FilterExprDetail
