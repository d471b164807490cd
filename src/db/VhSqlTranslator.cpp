// The statement translator: turns a statement written in the program's form
// (SQL Server's) into a back end's, led by the hooks of the back end's
// dialect.

#include "db/VhDialect.h"
#include "db/VhSqlLexer.h"

#include <QSet>

namespace {

// Holds the lock and isolation words a parenthesised group may be made of and still be removed as
// a table hint.
const QSet<QString>& tableHints() {
    static const QSet<QString> hints{
        QStringLiteral("NOLOCK"),       QStringLiteral("READUNCOMMITTED"), QStringLiteral("READCOMMITTED"),
        QStringLiteral("ROWLOCK"),      QStringLiteral("UPDLOCK"),         QStringLiteral("HOLDLOCK"),
        QStringLiteral("TABLOCK"),      QStringLiteral("TABLOCKX"),        QStringLiteral("XLOCK"),
        QStringLiteral("PAGLOCK"),      QStringLiteral("NOWAIT"),          QStringLiteral("READPAST"),
        QStringLiteral("SERIALIZABLE"), QStringLiteral("REPEATABLEREAD")};
    return hints;
}

// The text may hold several words or symbols (for example " LIMIT 5" or "LENGTH(RTRIM"), since
// tokens are only joined back into text.
TVhSqlToken makeToken(TVhSqlToken::Kind kind, const QString& text) {
    TVhSqlToken t;
    t.kind = kind;
    t.text = text;
    return t;
}

} // namespace

// Works on the token list of one statement.  Every rewrite keeps the tokens it
// does not replace, so parameters and names inside function arguments are
// translated when the scan reaches them.
class TVhSqlTranslator {
public:
    // The own database is trimmed and upper-cased so it can be compared with upper-cased database
    // parts. D is held by reference and must outlive the translator.
    TVhSqlTranslator(const TVhDialect& d, const QString& own) : D(d), Own(own.trimmed().toUpper()) {}

    TVhTranslatedSql Run(const QString& sql) {
        T = SqlTokenize(sql);
        // Because hints are removed before names are translated, a hint written as "t(NOLOCK)" is
        // already gone when the name pass would take t( as a function call.
        if (D.RemovesTableHints())
            removeTableHints();
        if (D.TranslatesNames())
            translateNamesAndFunctions();
        if (D.TranslatesTop())
            translateTop();
        TVhTranslatedSql out;
        // Each :Name becomes '?' and its name is recorded, and a literal '?' records an empty
        // name. paramNames thus holds one entry per placeholder, in order. N'x' loses its N when
        // the dialect drops the prefix.
        for (TVhSqlToken& tok : T) {
            if (tok.kind == TVhSqlToken::Param) {
                out.paramNames << tok.text.mid(1);
                tok.text = QStringLiteral("?");
            } else if (tok.IsSymbol("?")) {
                out.paramNames << QString(); // positional
            } else if (tok.kind == TVhSqlToken::String && tok.unicode && D.DropsUnicodePrefix()) {
                tok.text = tok.text.mid(1);
                tok.unicode = false;
            }
        }
        out.text = SqlJoin(T);
        out.databases = Databases;
        return out;
    }

private:
    const TVhDialect& D;
    QString Own;
    QList<TVhSqlToken> T;
    // Holds the upper-cased databases, other than the own one, that three-part table names refer
    // to, each listed once.
    QStringList Databases;

    int nextSig(int i) const {
        for (int j = i + 1; j < T.size(); ++j)
            if (T[j].IsSignificant())
                return j;
        return -1;
    }
    int prevSig(int i) const {
        for (int j = i - 1; j >= 0; --j)
            if (T[j].IsSignificant())
                return j;
        return -1;
    }
    // Index of the ')' matching the '(' at i, or -1.
    int matchParen(int i) const {
        // Counting starts at i, so T[i] must be '('. An unbalanced '(' gives -1.
        int depth = 0;
        for (int j = i; j < T.size(); ++j) {
            if (T[j].IsSymbol("("))
                ++depth;
            else if (T[j].IsSymbol(")") && --depth == 0)
                return j;
        }
        return -1;
    }
    // Indexes of the depth-1 commas between the parentheses at open..close.
    QList<int> argCommas(int open, int close) const {
        // Depth 1 means directly inside open..close: "f(a, g(b, c))" yields only the first comma.
        QList<int> commas;
        int depth = 0;
        for (int j = open; j <= close; ++j) {
            if (T[j].IsSymbol("("))
                ++depth;
            else if (T[j].IsSymbol(")"))
                --depth;
            else if (depth == 1 && T[j].IsSymbol(","))
                commas << j;
        }
        return commas;
    }

    // Table hints in parentheses, with or without WITH before them: lock and
    // isolation words, and INDEX(name) or INDEX = name, which becomes the
    // dialect's own clause (or goes with the rest).
    void removeTableHints() {
        // A group is removed only when every significant token inside it is a hint word, INDEX =
        // name or INDEX(name), with commas between them, as in "(NOLOCK, INDEX(ix))". Empty
        // parentheses never qualify.
        for (int i = 0; i < T.size(); ++i) {
            if (!T[i].IsSymbol("("))
                continue;
            const int close = matchParen(i);
            if (close < 0)
                continue;
            QList<int> sig;
            for (int j = i + 1; j < close; ++j)
                if (T[j].IsSignificant())
                    sig << j;
            bool allHints = !sig.isEmpty();
            QString index;
            for (int k = 0; k < sig.size() && allHints;) {
                const TVhSqlToken& t = T[sig[k]];
                if (t.kind == TVhSqlToken::Word && tableHints().contains(t.text.toUpper())) {
                    ++k;
                } else if (t.IsWord("INDEX") && k + 2 < sig.size() && T[sig[k + 1]].IsSymbol("=") &&
                           T[sig[k + 2]].IsName()) {
                    index = T[sig[k + 2]].NameText(); // INDEX = name
                    k += 3;
                } else if (t.IsWord("INDEX") && k + 3 < sig.size() && T[sig[k + 1]].IsSymbol("(") &&
                           T[sig[k + 2]].IsName() && T[sig[k + 3]].IsSymbol(")")) {
                    index = T[sig[k + 2]].NameText(); // INDEX(name)
                    k += 4;
                } else {
                    allHints = false;
                    break;
                }
                // After each hint the next token must be a comma. "(NOLOCK UPDLOCK)" is therefore
                // kept.
                if (k < sig.size()) {
                    if (T[sig[k]].IsSymbol(","))
                        ++k;
                    else
                        allHints = false;
                }
            }
            if (!allHints)
                continue;
            int from = i;
            const int p = prevSig(i);
            if (p >= 0 && T[p].IsWord("WITH"))
                from = p;
            // Erases from the WITH, or from the '(' when there is no WITH, through the matching
            // ')'.
            T.erase(T.begin() + from, T.begin() + close + 1);
            // When the dialect gives an index clause, it replaces the group as a single token.
            // Otherwise the group simply disappears.
            const QString clause = index.isEmpty() ? QString() : D.IndexHintSql(index);
            if (!clause.isEmpty()) {
                T.insert(from, makeToken(TVhSqlToken::Word, clause));
                i = from;
                continue;
            }
            // Keep neighbours apart when the hint was written without blanks.
            const bool spaceBefore = from > 0 && T[from - 1].kind == TVhSqlToken::Space;
            const bool spaceAfter = from < T.size() && T[from].kind == TVhSqlToken::Space;
            // When neither neighbour is a blank, one is inserted so that "t(NOLOCK)WHERE" becomes
            // "t WHERE" and not "tWHERE".
            if (!spaceBefore && !spaceAfter)
                T.insert(from, makeToken(TVhSqlToken::Space, QStringLiteral(" ")));
            i = from;
        }
    }

    // Bare words are kept as written. Bracketed or quoted names are quoted again by the dialect
    // from their unquoted text.
    QString convertName(const TVhSqlToken& tok) const {
        if (tok.kind == TVhSqlToken::Word)
            return tok.text;
        return D.BracketIdentifier(tok.NameText());
    }

    // Merges each dotted name into one Word token. "dbo.T" keeps only T. "a.b" converts each part.
    // Names with three or more parts, such as "db..t" or "db.dbo.t", go to ThreePartName. A single
    // bare word is touched only when it is a function call, while a single quoted name is
    // re-quoted.
    void translateNamesAndFunctions() {
        for (int i = 0; i < T.size(); ++i) {
            if (!T[i].IsName())
                continue;
            // Gather a dotted name: a.b, a.b.c, a..c
            QList<int> parts{i};
            QStringList texts{T[i].NameText()};
            int j = i;
            while (j + 1 < T.size() && T[j + 1].IsSymbol(".")) {
                if (j + 2 < T.size() && T[j + 2].IsName()) {
                    parts << j + 2;
                    texts << T[j + 2].NameText();
                    j += 2;
                } else if (j + 2 < T.size() && T[j + 2].IsSymbol(".") && j + 3 < T.size() &&
                           T[j + 3].IsName()) {
                    parts << -1 << j + 3; // empty middle part: db..object
                    texts << QString() << T[j + 3].NameText();
                    j += 3;
                } else {
                    break; // a.* and the like
                }
            }
            const int after = nextSig(j);
            // It counts as a call only when '(' directly follows the name with no blank between
            // them.
            const bool isFunction = after >= 0 && T[after].IsSymbol("(") && after == j + 1;
            if (parts.size() == 1) {
                if (T[i].kind == TVhSqlToken::Word) {
                    if (isFunction)
                        rewriteFunction(i, after);
                } else {
                    T[i] = makeToken(TVhSqlToken::Word, convertName(T[i]));
                }
                continue;
            }
            QString result;
            if (parts.size() == 2 && texts[0].compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0) {
                result = parts[1] >= 0 ? convertName(T[parts[1]]) : QString();
            } else if (parts.size() == 2) {
                result = convertName(T[parts[0]]) + QLatin1Char('.') + convertName(T[parts[1]]);
            } else {
                // The database is the third part from the end, and the object is the last part.
                const QString db = texts[texts.size() - 3];
                const QString object = texts.last();
                result = D.ThreePartName(db, object, isFunction, Own);
                // Only table names are recorded, never function names or the own database.
                if (!isFunction && db.toUpper() != Own && !Databases.contains(db.toUpper()))
                    Databases << db.toUpper();
            }
            // The whole span from the first part to the last is replaced by one token, so the
            // later passes see it as a single name.
            T.erase(T.begin() + i, T.begin() + j + 1);
            T.insert(i, makeToken(TVhSqlToken::Word, result));
        }
    }

    // Function calls whose form differs between back ends.
    void rewriteFunction(int nameIdx, int open) {
        const QString name = T[nameIdx].text.toUpper();
        const int close = matchParen(open);
        if (close < 0)
            return;
        auto sym = [](const char* s) { return makeToken(TVhSqlToken::Symbol, QString::fromLatin1(s)); };
        const QString now = D.CurrentDateTimeSql();
        const QString guid = D.NewGuidSql();
        // GETDATE() and NEWID() are replaced whole, parentheses included, by the dialect's
        // expression. When the dialect gives an empty expression the call stays.
        if (name == QLatin1String("GETDATE") && !now.isEmpty()) {
            T.erase(T.begin() + nameIdx, T.begin() + close + 1);
            T.insert(nameIdx, makeToken(TVhSqlToken::Word, now));
        } else if (name == QLatin1String("NEWID") && !guid.isEmpty()) {
            T.erase(T.begin() + nameIdx, T.begin() + close + 1);
            T.insert(nameIdx, makeToken(TVhSqlToken::Word, guid));
        } else if (name == QLatin1String("ISNULL")) {
            T[nameIdx].text = QStringLiteral("COALESCE");
        } else if (name == QLatin1String("LEN")) {
            // LEN ignores trailing blanks.
            T.insert(close, sym(")"));
            // "LEN(x)" becomes "LENGTH(RTRIM(x))": the name token carries "LENGTH(RTRIM", and an
            // extra ')' is inserted at the old close.
            T[nameIdx].text = QStringLiteral("LENGTH(RTRIM");
        } else if (name == QLatin1String("LEFT") && D.LeftRightAsSubstr()) {
            const QList<int> commas = argCommas(open, close);
            if (commas.size() == 1) {
                // With exactly two arguments, "LEFT(s, 3)" becomes "SUBSTR(s, 1, 3)". Other
                // argument counts leave the call as written.
                T.insert(commas[0] + 1, makeToken(TVhSqlToken::Word, QStringLiteral(" 1,")));
                T[nameIdx].text = QStringLiteral("SUBSTR");
            }
        } else if (name == QLatin1String("RIGHT") && D.LeftRightAsSubstr()) {
            const QList<int> commas = argCommas(open, close);
            if (commas.size() == 1) {
                // Inserting at `close` first keeps commas[0] valid, because the comma lies before
                // close. "RIGHT(s, 3)" becomes "SUBSTR(s, -(3))".
                T.insert(close, sym(")"));
                T.insert(commas[0] + 1, makeToken(TVhSqlToken::Word, QStringLiteral(" -(")));
                T[nameIdx].text = QStringLiteral("SUBSTR");
            }
        } else if (name == QLatin1String("CHARINDEX") && !D.StringPositionFunction().isEmpty()) {
            const QList<int> commas = argCommas(open, close);
            if (commas.size() == 1) {
                // CHARINDEX(find, in) -> INSTR(in, find) / STRPOS(in, find)
                const QList<TVhSqlToken> first = T.mid(open + 1, commas[0] - open - 1);
                const QList<TVhSqlToken> second = T.mid(commas[0] + 1, close - commas[0] - 1);
                QList<TVhSqlToken> args = second;
                args << sym(",");
                args += first;
                T.erase(T.begin() + open + 1, T.begin() + close);
                for (int k = 0; k < args.size(); ++k)
                    T.insert(open + 1 + k, args[k]);
                T[nameIdx].text = D.StringPositionFunction();
            }
        } else {
            // Any other function is renamed when the dialect maps its name, and kept as written
            // otherwise.
            const QString mapped = D.FunctionName(name);
            if (!mapped.isEmpty())
                T[nameIdx].text = mapped;
        }
    }

    // Handles SELECT [DISTINCT|ALL] TOP n and TOP (n) where n is a literal number; other forms are
    // left alone. "TOP n" is removed, and " LIMIT n" is queued with the parenthesis depth of the
    // SELECT.
    void translateTop() {
        struct Pending {
            int depth;
            QString limit;
        };
        QList<Pending> pending;
        int depth = 0;
        for (int i = 0; i < T.size(); ++i) {
            if (T[i].IsSymbol("(")) {
                ++depth;
            } else if (T[i].IsSymbol(")")) {
                // A subquery's SELECT sits at the depth its ')' still has before the decrement, so
                // "(SELECT TOP 5 a FROM t)" becomes "(SELECT a FROM t LIMIT 5)".
                if (!pending.isEmpty() && pending.last().depth == depth) {
                    T.insert(i, makeToken(TVhSqlToken::Word,
                                          QStringLiteral(" LIMIT ") + pending.takeLast().limit));
                    // Steps over the inserted LIMIT token so that the ')' is handled only once.
                    ++i;
                }
                --depth;
            } else if (T[i].IsWord("SELECT")) {
                int k = nextSig(i);
                if (k >= 0 && (T[k].IsWord("DISTINCT") || T[k].IsWord("ALL")))
                    k = nextSig(k);
                if (k < 0 || !T[k].IsWord("TOP"))
                    continue;
                int n = nextSig(k);
                int end = -1;
                QString limit;
                if (n >= 0 && T[n].kind == TVhSqlToken::Number) {
                    limit = T[n].text;
                    end = n;
                } else if (n >= 0 && T[n].IsSymbol("(")) {
                    const int v = nextSig(n);
                    const int c = v >= 0 ? nextSig(v) : -1;
                    if (v >= 0 && c >= 0 && T[v].kind == TVhSqlToken::Number && T[c].IsSymbol(")")) {
                        limit = T[v].text;
                        end = c;
                    }
                }
                if (end < 0)
                    continue;
                // Remove "TOP n" and the blanks after it.
                int stop = end + 1;
                // Removing the blanks after the number makes "SELECT TOP 5 a" become "SELECT a".
                while (stop < T.size() && T[stop].kind == TVhSqlToken::Space)
                    ++stop;
                T.erase(T.begin() + k, T.begin() + stop);
                pending.append({depth, limit});
            }
        }
        while (!pending.isEmpty()) {
            // Before a trailing ';' and trailing blanks.
            int pos = T.size();
            // Limits still queued belong to outer-level SELECTs and go before any trailing ';',
            // blanks and comments: "SELECT TOP 3 * FROM t;" becomes "SELECT * FROM t LIMIT 3;".
            while (pos > 0 && (!T[pos - 1].IsSignificant() || T[pos - 1].IsSymbol(";")))
                --pos;
            T.insert(pos, makeToken(TVhSqlToken::Word, QStringLiteral(" LIMIT ") + pending.takeLast().limit));
        }
    }
};

TVhTranslatedSql TVhDialect::Translate(const QString& sql, const QString& ownDatabase) const {
    // Each call builds a new translator, so no token list or database list carries over between
    // statements.
    return TVhSqlTranslator(*this, ownDatabase).Run(sql);
}
