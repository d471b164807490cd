/*
 * Finds and rewrites the clauses of a statement by scanning its tokens instead of its characters.
 * Each public routine first builds a TTokens, which records each token's start offset and
 * parenthesis depth. Clause searches use the depth to ignore anything nested, and rewrites use the
 * offsets to cut the original text and splice new text in. The routines that take lines join them
 * with '\n', rewrite the joined text and split it again, so line breaks elsewhere in the statement
 * stay where they were. readTableRef serves both SqlUpdateTable and SqlAddIndexHint, while the
 * parameter and macro routines only need the plain token list.
 */
#include "db/VhSqlText.h"

#include "db/VhSqlLexer.h"

#include <QSet>

namespace {

// The tokens of a statement with their character offsets and parenthesis depth.
struct TTokens {
    QList<TVhSqlToken> t;
    QList<int> pos;   // offset of each token in the text
    QList<int> depth; // parenthesis depth at the token ('(' and ')' count as outside)
    int textSize = 0;

    // Offsets come from summing the token text lengths, which works because the token texts join
    // back to the input. Depth is lowered before a ')' is recorded and raised after a '(' is
    // recorded, so both parentheses get the outer depth: "f(a)" gives depths 0,0,1,0. A stray ')'
    // at depth 0 leaves the depth at 0 instead of making it negative.
    explicit TTokens(const QString& sql) {
        t = SqlTokenize(sql);
        pos.reserve(t.size());
        depth.reserve(t.size());
        int p = 0;
        int d = 0;
        for (const TVhSqlToken& tok : t) {
            if (tok.IsSymbol(")") && d > 0)
                --d;
            pos << p;
            depth << d;
            if (tok.IsSymbol("("))
                ++d;
            p += tok.text.size();
        }
        textSize = p;
    }
    int size() const { return t.size(); }
    // Gives the offset where token i starts, or the text length when i is past the last token.
    // End(last + 1) is therefore the offset just after token `last`, and the slices below use it
    // as an exclusive end.
    int End(int i) const { return i < t.size() ? pos[i] : textSize; }
    // NextSig and PrevSig skip blanks and comments and return -1 when they run off either end of
    // the list.
    int NextSig(int i) const {
        for (int j = i + 1; j < t.size(); ++j)
            if (t[j].IsSignificant())
                return j;
        return -1;
    }
    int PrevSig(int i) const {
        for (int j = i - 1; j >= 0; --j)
            if (t[j].IsSignificant())
                return j;
        return -1;
    }
    bool TopWord(int i, const char* upper) const { return depth[i] == 0 && t[i].IsWord(upper); }
    // The first outer-level token at or after `from` that is one of the words,
    // or ';'; -1 when there is none.
    int FindTop(int from, std::initializer_list<const char*> words, bool semicolon = true) const {
        // A negative `from` is treated as 0. Only depth-0 tokens are tested, so a ';' or keyword
        // inside a subquery never ends an outer clause.
        for (int j = qMax(from, 0); j < t.size(); ++j) {
            if (depth[j] != 0)
                continue;
            if (semicolon && t[j].IsSymbol(";"))
                return j;
            for (const char* w : words)
                if (t[j].IsWord(w))
                    return j;
        }
        return -1;
    }
    // The index of the last token of a clause that ends before `end` (an
    // index, or size()), skipping blanks and comments backwards; -1 when the
    // clause holds nothing significant after `start`.
    int LastSigBefore(int end, int start) const {
        // The loop stops before reaching `start`, so `start` itself never counts. Passing -1 lets
        // the search reach token 0.
        for (int j = end - 1; j > start; --j)
            if (t[j].IsSignificant())
                return j;
        return -1;
    }
    // Index of the first outer-level ORDER that is followed by BY (the last
    // such one), or -1.
    int OrderByIndex() const {
        // `found` is overwritten on each match, so when several outer ORDER BYs exist the last one
        // wins. An ORDER not followed by BY is passed over.
        int found = -1;
        for (int j = 0; j < t.size(); ++j) {
            if (TopWord(j, "ORDER")) {
                const int by = NextSig(j);
                if (by >= 0 && t[by].IsWord("BY"))
                    found = j;
            }
        }
        return found;
    }
    int FirstTop(const char* word, int from = 0) const {
        for (int j = qMax(from, 0); j < t.size(); ++j)
            if (TopWord(j, word))
                return j;
        return -1;
    }
};

// Words that end the ORDER BY list.
const std::initializer_list<const char*> kAfterOrderBy = {"OPTION", "FOR", "LIMIT", "OFFSET"};
// Words that end a WHERE clause (or the FROM clause).
const std::initializer_list<const char*> kAfterWhere = {"GROUP",     "HAVING", "ORDER", "UNION", "EXCEPT",
                                                        "INTERSECT", "OPTION", "FOR",   "LIMIT", "WINDOW"};

QString joinLines(const QStringList& lines) {
    return lines.join(QLatin1Char('\n'));
}
// The inverse of joinLines: rewrites edit the joined text and split it again, so the caller gets
// its line layout back.
QStringList splitLines(const QString& text) {
    return text.split(QLatin1Char('\n'));
}

bool isNameToken(const TVhSqlToken& t) {
    return t.IsName();
}

// Holds the words that may follow a table name but are not taken as its bare alias. readTableRef
// checks only Word tokens against this set, upper-cased, so a bracketed [Where] can still be an
// alias.
const QSet<QString>& aliasStopWords() {
    static const QSet<QString> words{
        QStringLiteral("WHERE"),     QStringLiteral("JOIN"),    QStringLiteral("INNER"),
        QStringLiteral("LEFT"),      QStringLiteral("RIGHT"),   QStringLiteral("FULL"),
        QStringLiteral("OUTER"),     QStringLiteral("CROSS"),   QStringLiteral("ON"),
        QStringLiteral("ORDER"),     QStringLiteral("GROUP"),   QStringLiteral("HAVING"),
        QStringLiteral("UNION"),     QStringLiteral("WITH"),    QStringLiteral("OPTION"),
        QStringLiteral("FOR"),       QStringLiteral("LIMIT"),   QStringLiteral("EXCEPT"),
        QStringLiteral("INTERSECT"), QStringLiteral("NATURAL"), QStringLiteral("APPLY"),
        QStringLiteral("OFFSET"),    QStringLiteral("WINDOW")};
    return words;
}

// Reads a dotted name starting at token i: a, a.b, a.b.c, a..c.  Returns the
// parts (an empty middle part for a..c) and sets `last` to the index of its
// last token.
QStringList readDottedName(const TTokens& k, int i, int& last) {
    // For "db..t" the parts are db, an empty string and t, with `last` at t. A dot not followed by
    // a name, as in "p.*", ends the loop before the dot, so `last` stays on p.
    QStringList parts{k.t[i].NameText()};
    int j = i;
    while (j + 1 < k.size() && k.t[j + 1].IsSymbol(".")) {
        if (j + 2 < k.size() && isNameToken(k.t[j + 2])) {
            parts << k.t[j + 2].NameText();
            j += 2;
        } else if (j + 3 < k.size() && k.t[j + 2].IsSymbol(".") && isNameToken(k.t[j + 3])) {
            parts << QString() << k.t[j + 3].NameText();
            j += 3;
        } else {
            break;
        }
    }
    last = j;
    return parts;
}

} // namespace

// Returns the text from just after BY up to the start of the first outer OPTION, FOR, LIMIT,
// OFFSET or ';', or to the end of the text. For example "SELECT a FROM t ORDER BY a, b;" gives "a,
// b".
QString SqlGetOrderBy(const QString& sql) {
    const TTokens k(sql);
    const int order = k.OrderByIndex();
    if (order < 0)
        return QString();
    const int by = k.NextSig(order);
    int end = k.FindTop(by + 1, kAfterOrderBy);
    if (end < 0)
        end = k.size();
    return sql.mid(k.End(by + 1), k.End(end) - k.End(by + 1)).trimmed();
}

QStringList SqlSetOrderBy(const QStringList& lines, const QString& orderBy) {
    const QString sql = joinLines(lines);
    const TTokens k(sql);
    const QString list = orderBy.trimmed();
    const int order = k.OrderByIndex();
    if (order < 0) {
        if (list.isEmpty())
            return lines;
        // Before a closing ';' or OPTION clause, else at the end, on a line of its own.
        int end = k.FindTop(0, {"OPTION", "FOR"});
        if (end < 0) {
            // With nothing to insert before, trailing blank lines are dropped so the new clause
            // sits on the last line that holds text.
            QStringList out = lines;
            while (!out.isEmpty() && out.last().trimmed().isEmpty())
                out.removeLast();
            out << QStringLiteral("ORDER BY ") + list;
            return out;
        }
        const int last = k.LastSigBefore(end, -1);
        // The clause is inserted right after the last significant token before the stopper:
        // "SELECT a FROM t;" becomes "SELECT a FROM t\nORDER BY x;". When nothing significant
        // precedes the stopper, the clause goes at offset 0.
        const int at = last < 0 ? 0 : k.End(last + 1);
        return splitLines(sql.left(at) + QStringLiteral("\nORDER BY ") + list + sql.mid(at));
    }
    const int by = k.NextSig(order);
    int end = k.FindTop(by + 1, kAfterOrderBy);
    if (end < 0)
        end = k.size();
    const int lastSig = k.LastSigBefore(end, by);
    // listEnd is the offset just after the old list's last significant token, so blanks, comments
    // and the stopper that follow it are kept. An empty list after BY gives the offset right after
    // BY.
    const int listEnd = lastSig < 0 ? k.End(by + 1) : k.End(lastSig + 1);
    if (list.isEmpty()) {
        // Remove "ORDER BY ..." with the blanks before it.
        int from = order;
        // Backs up over blank tokens before ORDER so that the removal leaves no dangling blanks:
        // "FROM t ORDER BY a" becomes "FROM t".
        while (from > 0 && !k.t[from - 1].IsSignificant() && k.t[from - 1].kind == TVhSqlToken::Space)
            --from;
        return splitLines(sql.left(k.pos[from]) + sql.mid(listEnd));
    }
    // Keeps the text through BY, adds one space and the new list, then resumes at listEnd. Any
    // blanks between BY and the old list are dropped with it.
    return splitLines(sql.left(k.End(by + 1)) + QLatin1Char(' ') + list + sql.mid(listEnd));
}

QStringList SqlAddWhere(const QStringList& lines, const QString& condition) {
    const QString cond = condition.trimmed();
    if (cond.isEmpty())
        return lines;
    const QString sql = joinLines(lines);
    const TTokens k(sql);
    const int from = k.FirstTop("FROM");
    // WHERE is searched for from the outer FROM onward, or from the start when there is none.
    const int where = k.FirstTop("WHERE", from < 0 ? 0 : from);
    if (where >= 0) {
        int end = k.FindTop(where + 1, kAfterWhere);
        if (end < 0)
            end = k.size();
        const int lastSig = k.LastSigBefore(end, where);
        if (lastSig < 0) {
            // WHERE with nothing after it: the condition becomes the clause.
            const int at = k.End(where + 1);
            // For a bare "WHERE" the result is "WHERE cond", with no AND and no parentheses.
            return splitLines(sql.left(at) + QLatin1Char(' ') + cond + sql.mid(at));
        }
        const int at = k.End(lastSig + 1);
        bool hasOr = false;
        // Only an OR at depth 0 counts. "a = 1 OR b = 2" becomes "(a = 1 OR b = 2) AND (cond)".
        // Without such an OR, "a = 1 AND b = 2" gets " AND (cond)" appended, since AND binds
        // tighter than OR.
        for (int j = where + 1; j < end; ++j)
            if (k.TopWord(j, "OR"))
                hasOr = true;
        if (!hasOr)
            return splitLines(sql.left(at) + QStringLiteral(" AND (") + cond + QLatin1Char(')') +
                              sql.mid(at));
        const int first = k.NextSig(where);
        // The opening parenthesis goes at the start of the first significant token after WHERE, so
        // WHERE itself and the blanks after it stay as written.
        const int open = k.pos[first];
        return splitLines(sql.left(open) + QLatin1Char('(') + sql.mid(open, at - open) +
                          QStringLiteral(") AND (") + cond + QLatin1Char(')') + sql.mid(at));
    }
    // Without a WHERE, the FROM clause ends at the first outer stopper after FROM. " WHERE cond"
    // goes after the last significant token before that stopper: "SELECT * FROM t ORDER BY a"
    // becomes "SELECT * FROM t WHERE cond ORDER BY a".
    int end = k.FindTop(from < 0 ? 0 : from + 1, kAfterWhere);
    if (end < 0)
        end = k.size();
    const int lastSig = k.LastSigBefore(end, -1);
    const int at = lastSig < 0 ? 0 : k.End(lastSig + 1);
    return splitLines(sql.left(at) + QStringLiteral(" WHERE ") + cond + sql.mid(at));
}

namespace {

// The table reference after the outer FROM; `refEnd` gets the index of the
// token after its name, hints and alias (-1 when there is none).
TVhSqlTableRef readTableRef(const QString& sql, const TTokens& k, int& refEnd) {
    TVhSqlTableRef ref;
    refEnd = -1;
    const int from = k.FirstTop("FROM");
    if (from < 0)
        return ref;
    const int first = k.NextSig(from);
    // A subquery or a missing name after FROM yields an empty reference, and refEnd stays -1.
    if (first < 0 || !isNameToken(k.t[first]))
        return ref;
    int last = first;
    const QStringList parts = readDottedName(k, first, last);
    // The reference is the exact source text from the first part to the last, with brackets and
    // dots kept.
    ref.reference = sql.mid(k.pos[first], k.End(last + 1) - k.pos[first]);
    ref.name = parts.last();
    // The database is the third part from the end. It is found both for "db.dbo.t" and for
    // "db..t", because the empty middle part still counts as a part.
    if (parts.size() >= 3)
        ref.database = parts[parts.size() - 3];
    int consumed = last;
    // Table hints: "(readuncommitted)" or "WITH (NOLOCK)".
    int j = k.NextSig(last);
    // Skips consecutive groups written as "(…)" or "WITH (…)". A WITH that is not followed by '('
    // ends the skipping. The closing ')' is the first one at the same depth as the '(', because
    // TTokens gives both parentheses the outer depth. `consumed` moves to that ')'.
    auto skipHints = [&]() {
        while (j >= 0) {
            int open = j;
            if (k.t[j].IsWord("WITH")) {
                const int n = k.NextSig(j);
                if (n < 0 || !k.t[n].IsSymbol("("))
                    break;
                open = n;
            } else if (!k.t[j].IsSymbol("(")) {
                break;
            }
            int close = open + 1;
            while (close < k.size() && !(k.t[close].IsSymbol(")") && k.depth[close] == k.depth[open]))
                ++close;
            consumed = close;
            j = k.NextSig(close);
        }
    };
    // Hints are skipped both before and after the alias, so "t (nolock) p" and "t p WITH (NOLOCK)"
    // both give alias p, and refEnd points past the last hint.
    skipHints();
    if (j >= 0 && k.t[j].IsWord("AS")) {
        const int a = k.NextSig(j);
        if (a >= 0 && isNameToken(k.t[a])) {
            ref.alias = k.t[a].NameText();
            consumed = a;
            j = k.NextSig(a);
        }
    } else if (j >= 0 && isNameToken(k.t[j]) &&
               !(k.t[j].kind == TVhSqlToken::Word && aliasStopWords().contains(k.t[j].text.toUpper()))) {
        ref.alias = k.t[j].NameText();
        consumed = j;
        j = k.NextSig(j);
    }
    skipHints();
    // refEnd is the index of the token just after everything taken as part of the reference.
    refEnd = consumed + 1;
    // Another table in the FROM clause?
    int end = k.FindTop(from + 1, {"WHERE", "GROUP", "HAVING", "ORDER", "UNION", "OPTION", "FOR", "LIMIT"});
    if (end < 0)
        end = k.size();
    // The scan starts at the first token after the reference and stops at the end of the FROM
    // clause. It does nothing when that token is missing. Any outer JOIN, comma or APPLY marks the
    // reference as joined.
    for (int m = (j < 0 ? end : j); m < end; ++m)
        if (k.depth[m] == 0 && (k.t[m].IsWord("JOIN") || k.t[m].IsSymbol(",") || k.t[m].IsWord("APPLY")))
            ref.joined = true;
    return ref;
}

} // namespace

TVhSqlTableRef SqlUpdateTable(const QString& sql) {
    const TTokens k(sql);
    int refEnd = -1;
    // Only the reference itself is wanted here, so refEnd is discarded.
    return readTableRef(sql, k, refEnd);
}

QString SqlAddIndexHint(const QString& sql, const QString& index) {
    const TTokens k(sql);
    int refEnd = -1;
    const TVhSqlTableRef ref = readTableRef(sql, k, refEnd);
    // The text is returned unchanged when there is no table, when the FROM clause joins tables, or
    // when no index is given.
    if (ref.IsEmpty() || ref.joined || index.isEmpty())
        return sql;
    QString name = index;
    // Doubling ']' keeps a bracket-quoted name intact: a]b becomes [a]]b].
    name.replace(QLatin1Char(']'), QStringLiteral("]]"));
    // The hint is inserted where token refEnd starts, right after the alias or hints: "FROM t p
    // WHERE x" becomes "FROM t p WITH (INDEX([ix])) WHERE x".
    const int at = k.End(refEnd);
    return sql.left(at) + QStringLiteral(" WITH (INDEX([") + name + QStringLiteral("]))") + sql.mid(at);
}

QList<TVhSqlSelectItem> SqlSelectItems(const QString& sql) {
    QList<TVhSqlSelectItem> items;
    const TTokens k(sql);
    const int select = k.FirstTop("SELECT");
    if (select < 0)
        return items;
    int i = k.NextSig(select);
    // DISTINCT or ALL, then TOP n or TOP (expr) with optional PERCENT and WITH TIES, are skipped
    // before the first item.
    if (i >= 0 && (k.t[i].IsWord("DISTINCT") || k.t[i].IsWord("ALL")))
        i = k.NextSig(i);
    if (i >= 0 && k.t[i].IsWord("TOP")) {
        i = k.NextSig(i);
        if (i >= 0 && k.t[i].IsSymbol("(")) {
            // For TOP (…) the scan goes to the outer ')', and the NextSig call below then steps
            // past it. For TOP 10 that same NextSig call steps past the number.
            while (i < k.size() && !(k.t[i].IsSymbol(")") && k.depth[i] == 0))
                ++i;
        }
        i = k.NextSig(i);
        if (i >= 0 && k.t[i].IsWord("PERCENT"))
            i = k.NextSig(i);
        if (i >= 0 && k.t[i].IsWord("WITH")) {
            const int ties = k.NextSig(i);
            if (ties >= 0 && k.t[ties].IsWord("TIES"))
                i = k.NextSig(ties);
        }
    }
    if (i < 0)
        return items;
    // The list ends at the outer FROM, or else at the first outer stopper word or ';', or else at
    // the end of the text.
    int end = k.FirstTop("FROM", i);
    if (end < 0) {
        end = k.FindTop(i, kAfterWhere);
        if (end < 0)
            end = k.size();
    }
    // Collects the indexes of the significant tokens of the current item, with blanks and comments
    // left out.
    QList<int> sig;
    // Sorts one item into a kind. "*" is Star. "p.*" is Star with qualifier p. "p.FINO", "p.FINO
    // AS f" and "p.FINO f" are Columns, whose output name is FINO, f and f. "f = a + b" is an
    // Expression named f. "COUNT(*) AS n" is named n. "SUM(x) total" is named total because a ')'
    // precedes the name. "CASE … END" gets no name because END is excluded.
    auto flush = [&]() {
        TVhSqlSelectItem item;
        const int n = sig.size();
        if (n == 0)
            return;
        auto tok = [&](int m) -> const TVhSqlToken& { return k.t[sig[m]]; };
        if (n == 1 && tok(0).IsSymbol("*")) {
            item.kind = TVhSqlSelectItem::Star;
        } else if (n >= 3 && tok(n - 1).IsSymbol("*") && tok(n - 2).IsSymbol(".") &&
                   isNameToken(tok(n - 3))) {
            item.kind = TVhSqlSelectItem::Star;
            item.qualifier = tok(n - 3).NameText();
        } else {
            // A dotted name, then an optional alias.
            int m = 0;
            QStringList parts;
            if (isNameToken(tok(0))) {
                parts << tok(0).NameText();
                m = 1;
                while (m + 1 < n && tok(m).IsSymbol(".") && isNameToken(tok(m + 1))) {
                    parts << tok(m + 1).NameText();
                    m += 2;
                }
            }
            const bool startsWithName = !parts.isEmpty();
            if (startsWithName && m == n) {
                item.kind = TVhSqlSelectItem::Column;
            } else if (startsWithName && m + 2 == n && tok(m).IsWord("AS") && isNameToken(tok(m + 1))) {
                item.kind = TVhSqlSelectItem::Column;
                item.outputName = tok(m + 1).NameText();
            } else if (startsWithName && m + 1 == n && isNameToken(tok(m))) {
                item.kind = TVhSqlSelectItem::Column;
                item.outputName = tok(m).NameText();
            } else if (parts.size() == 1 && m < n && tok(m).IsSymbol("=")) {
                item.kind = TVhSqlSelectItem::Expression; // alias = expression
                item.outputName = parts.first();
                parts.clear();
            } else {
                item.kind = TVhSqlSelectItem::Expression;
                parts.clear();
                if (n >= 2 && isNameToken(tok(n - 1)) && tok(n - 2).IsWord("AS"))
                    item.outputName = tok(n - 1).NameText();
                else if (n >= 2 && isNameToken(tok(n - 1)) && !tok(n - 1).IsWord("END") &&
                         !tok(n - 2).IsSymbol(".") &&
                         (tok(n - 2).IsSymbol(")") || tok(n - 2).kind == TVhSqlToken::String ||
                          tok(n - 2).kind == TVhSqlToken::Number))
                    item.outputName = tok(n - 1).NameText();
            }
            if (item.kind == TVhSqlSelectItem::Column) {
                // The qualifier is the part before the column, so "a.b.c" gives qualifier b and
                // column c. A column without an alias is output under its own name.
                item.column = parts.last();
                if (parts.size() >= 2)
                    item.qualifier = parts[parts.size() - 2];
                if (item.outputName.isEmpty())
                    item.outputName = item.column;
            }
        }
        items << item;
        sig.clear();
    };
    for (int m = i; m < end; ++m) {
        if (!k.t[m].IsSignificant())
            continue;
        // A comma inside parentheses has depth above 0, so the arguments of a function stay in one
        // item.
        if (k.depth[m] == 0 && k.t[m].IsSymbol(",")) {
            flush();
            continue;
        }
        sig << m;
    }
    flush();
    return items;
}

QStringList SqlParamNames(const QString& sql) {
    QStringList names;
    QSet<QString> seen;
    for (const TVhSqlToken& t : SqlTokenize(sql)) {
        if (t.kind != TVhSqlToken::Param)
            continue;
        // Drops the leading ':'. Duplicates are found by upper-cased name, and the first spelling
        // is kept.
        const QString name = t.text.mid(1);
        if (!seen.contains(name.toUpper())) {
            seen.insert(name.toUpper());
            names << name;
        }
    }
    return names;
}

QStringList SqlMacroNames(const QString& sql) {
    QStringList names;
    QSet<QString> seen;
    const QList<TVhSqlToken> t = SqlTokenize(sql);
    for (int i = 0; i + 1 < t.size(); ++i) {
        // Blanks are tokens of their own, so adjacent tokens mean '&' is directly followed by the
        // name, and "a & b" is not a macro.
        if (t[i].IsSymbol("&") && t[i + 1].kind == TVhSqlToken::Word) {
            const QString name = t[i + 1].text;
            if (!seen.contains(name.toUpper())) {
                seen.insert(name.toUpper());
                names << name;
            }
        }
    }
    return names;
}

QString SqlExpandMacros(const QString& sql, const QHash<QString, QString>& upperNameToValue) {
    if (!sql.contains(QLatin1Char('&')))
        return sql;
    const QList<TVhSqlToken> t = SqlTokenize(sql);
    QString out;
    out.reserve(sql.size());
    for (int i = 0; i < t.size(); ++i) {
        if (i + 1 < t.size() && t[i].IsSymbol("&") && t[i + 1].kind == TVhSqlToken::Word) {
            // QHash::value returns an empty string for an unknown name, so the macro disappears.
            // ++i consumes the name token together with the '&'.
            out += upperNameToValue.value(t[i + 1].text.toUpper());
            ++i;
            continue;
        }
        out += t[i].text;
    }
    return out;
}
