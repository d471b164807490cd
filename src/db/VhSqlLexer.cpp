/*
 * Splits SQL text into tokens that together keep every character of the input, so joining their
 * texts gives the text back. Tokenize scans left to right and picks a token kind from the current
 * character and the one or two after it. readQuoted handles strings and bracketed or double-quoted
 * names, together with their doubled-close escapes. The token methods recover the plain value of a
 * quoted name or string. SqlTokenize puts a mutex-guarded cache in front of Tokenize for texts up
 * to 20000 characters.
 */
#include "db/VhSqlLexer.h"

#include <QHash>
#include <QMutex>

bool TVhSqlToken::IsWord(const char* upper) const {
    // Compares case-insensitively and only for Word tokens, so a bracketed [SELECT] never matches
    // "SELECT".
    return kind == Word && text.compare(QLatin1String(upper), Qt::CaseInsensitive) == 0;
}

QString TVhSqlToken::NameText() const {
    if (kind == Bracketed) {
        // Drops the enclosing brackets and undoes the doubling, so "[a]]b]" gives "a]b".
        QString inner = text.mid(1, text.size() - 2);
        inner.replace(QStringLiteral("]]"), QStringLiteral("]"));
        return inner;
    }
    if (kind == DoubleQuoted) {
        QString inner = text.mid(1, text.size() - 2);
        inner.replace(QStringLiteral("\"\""), QStringLiteral("\""));
        return inner;
    }
    return text;
}

QString TVhSqlToken::StringValue() const {
    // A national string N'...' has one more leading character to skip, so N'it''s' gives it's.
    const int start = unicode ? 2 : 1;
    QString inner = text.mid(start, text.size() - start - 1);
    inner.replace(QStringLiteral("''"), QStringLiteral("'"));
    return inner;
}

namespace {
bool isIdentStart(QChar c) {
    return c.isLetter() || c == u'_' || c == u'@' || c == u'#' || c == u'$';
}
bool isIdentPart(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'@' || c == u'#' || c == u'$';
}

// Reads a quoted run starting at i (text[i] == open) up to the matching close
// character, where a doubled close character stands for itself.  Returns the
// index after the run (the end of the text when it is not closed).
int readQuoted(const QString& s, int i, QChar close) {
    // Example: in 'it''s' the quote at index 3 is followed by another, so both are skipped; the
    // quote at index 6 ends the run and 7 is returned.
    int j = i + 1;
    while (j < s.size()) {
        if (s[j] == close) {
            if (j + 1 < s.size() && s[j + 1] == close) {
                j += 2;
                continue;
            }
            return j + 1;
        }
        ++j;
    }
    return j;
}

QList<TVhSqlToken> Tokenize(const QString& s) {
    QList<TVhSqlToken> out;
    int i = 0;
    const int n = s.size();
    // Every token records the exact slice [from, to) of the input.
    auto push = [&](TVhSqlToken::Kind k, int from, int to, bool unicode = false) {
        TVhSqlToken t;
        t.kind = k;
        t.text = s.mid(from, to - from);
        t.unicode = unicode;
        out.append(t);
    };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            int j = i + 1;
            while (j < n && s[j].isSpace())
                ++j;
            push(TVhSqlToken::Space, i, j);
            i = j;
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            // The comment stops before the line feed, which then starts the next Space token.
            int j = i + 2;
            while (j < n && s[j] != u'\n')
                ++j;
            push(TVhSqlToken::Comment, i, j);
            i = j;
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            int j = s.indexOf(QStringLiteral("*/"), i + 2);
            // An unclosed block comment runs to the end of the text.
            j = j < 0 ? n : j + 2;
            push(TVhSqlToken::Comment, i, j);
            i = j;
        } else if (c == u'\'') {
            const int j = readQuoted(s, i, u'\'');
            push(TVhSqlToken::String, i, j);
            i = j;
        } else if ((c == u'N' || c == u'n') && i + 1 < n && s[i + 1] == u'\'') {
            // Checked before the word branch; otherwise N would be read as a word and the quote as
            // a separate string.
            const int j = readQuoted(s, i + 1, u'\'');
            push(TVhSqlToken::String, i, j, true);
            i = j;
        } else if (c == u'[') {
            const int j = readQuoted(s, i, u']');
            push(TVhSqlToken::Bracketed, i, j);
            i = j;
        } else if (c == u'"') {
            const int j = readQuoted(s, i, u'"');
            push(TVhSqlToken::DoubleQuoted, i, j);
            i = j;
        } else if (c == u':' && i + 1 < n && s[i + 1] == u':') {
            // A "::" pair becomes one symbol before the parameter test runs, so "x::int" gives no
            // parameter.
            push(TVhSqlToken::Symbol, i, i + 2);
            i += 2;
        } else if (c == u':' && i + 1 < n && (isIdentStart(s[i + 1]) || s[i + 1].isDigit()) &&
                   !(i > 0 && s[i - 1] == u':')) {
            // A colon followed by a name start or a digit begins a parameter (":Name", ":1"),
            // unless another colon stands just before it.
            int j = i + 1;
            while (j < n && isIdentPart(s[j]))
                ++j;
            push(TVhSqlToken::Param, i, j);
            i = j;
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            // Digits and dots are read greedily. An exponent is taken only when a digit, or a sign
            // and a digit, follows the e, so "1.5e-3" is one number, while in "12e" the "e" starts
            // a word.
            int j = i;
            while (j < n && (s[j].isDigit() || s[j] == u'.'))
                ++j;
            if (j < n && (s[j] == u'e' || s[j] == u'E') && j + 1 < n &&
                (s[j + 1].isDigit() ||
                 ((s[j + 1] == u'+' || s[j + 1] == u'-') && j + 2 < n && s[j + 2].isDigit()))) {
                j += 2;
                while (j < n && s[j].isDigit())
                    ++j;
            }
            push(TVhSqlToken::Number, i, j);
            i = j;
        } else if (isIdentStart(c)) {
            // Words may contain @, # and $, so @@ROWCOUNT and #temp are single words.
            int j = i + 1;
            while (j < n && isIdentPart(s[j]))
                ++j;
            push(TVhSqlToken::Word, i, j);
            i = j;
        } else {
            // Two-character operators.
            if (i + 1 < n) {
                // Only these five pairs become one symbol; any other character is a symbol on its
                // own.
                const QString two = s.mid(i, 2);
                if (two == QLatin1String("<>") || two == QLatin1String("<=") || two == QLatin1String(">=") ||
                    two == QLatin1String("!=") || two == QLatin1String("||")) {
                    push(TVhSqlToken::Symbol, i, i + 2);
                    i += 2;
                    continue;
                }
            }
            push(TVhSqlToken::Symbol, i, i + 1);
            ++i;
        }
    }
    return out;
}

} // namespace

QString SqlJoin(const QList<TVhSqlToken>& tokens) {
    // Concatenates the token texts; for an unaltered list from Tokenize this reproduces the input.
    QString out;
    for (const TVhSqlToken& t : tokens)
        out += t.text;
    return out;
}

// The program runs the same few statements again and again (each data set's
// statement is read for its parameters and macros, then translated at every
// open): their tokens are kept, the lists shared with the callers.
QList<TVhSqlToken> SqlTokenize(const QString& sql) {
    static QMutex mutex;
    static QHash<QString, QList<TVhSqlToken>> cache;
    // When the cache reaches 1000 statements it is emptied as a whole rather than trimmed.
    constexpr qsizetype MaxStatements = 1000;
    constexpr qsizetype MaxLength = 20000; // longer texts are not kept
    // Texts above the length limit are tokenized each time and never stored.
    if (sql.size() > MaxLength)
        return Tokenize(sql);
    {
        const QMutexLocker lock(&mutex);
        const auto it = cache.constFind(sql);
        if (it != cache.constEnd())
            return *it;
    }
    // Tokenizing happens outside the lock so other threads are not held up. If two threads
    // tokenize the same text, the later insert replaces an equal list.
    QList<TVhSqlToken> tokens = Tokenize(sql);
    const QMutexLocker lock(&mutex);
    if (cache.size() >= MaxStatements)
        cache.clear();
    cache.insert(sql, tokens);
    return tokens;
}
