#pragma once
// Hostile values for the search filters: quotes, LIKE wildcards and escape
// characters of every back end, comment and parameter marks, the state-string
// control characters and non-ASCII text; broken text that a search refuses
// (lone surrogates, NUL); and LIKE and trimming as the back ends define them,
// the reference the rows a search returns are compared with.

#include <QRegularExpression>
#include <QString>
#include <QStringList>

inline QStringList HostileFilterValues() {
    return {
        QStringLiteral("' OR 1=1 --"),
        QStringLiteral("O'Brien"),
        QStringLiteral("'"),
        QStringLiteral("''"),
        QStringLiteral("a''b"),
        QStringLiteral("'; DROP TABLE FI; --"),
        QStringLiteral("%"),
        QStringLiteral("_"),
        QStringLiteral("100%"),
        QStringLiteral("x_y"),
        QStringLiteral("%'"),
        QStringLiteral("["),
        QStringLiteral("]"),
        QStringLiteral("[a-z]"),
        QStringLiteral("[[]"),
        QStringLiteral("[%]"),
        QStringLiteral("\\"),
        QStringLiteral("a\\"),
        QStringLiteral("\\'"),
        QStringLiteral("a\\'b"),
        QStringLiteral("\\%"),
        QStringLiteral("\\_x"),
        QStringLiteral("\"quoted\""),
        QStringLiteral("/* c */"),
        QStringLiteral("--"),
        QStringLiteral("?"),
        QStringLiteral(":name"),
        QStringLiteral("$1"),
        QStringLiteral("N'x'"),
        QStringLiteral("a\r\nb"),
        QStringLiteral("tab\there"),
        QString::fromUtf8("Zo\xc3\xab"),                           // Zoë
        QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"), // 日本語
        QString::fromUtf8("\xc3\xa9'%_\\["),                       // é'%_\[
        QString::fromUtf8("\xf0\x9f\x98\x80'"),                    // an emoji (a surrogate pair) and a quote
        QStringLiteral("a=b=c"),
        QString(QChar(0x0002)) + QStringLiteral("X") + QChar(0x001F) + QStringLiteral("Y") + QChar(0x0003),
        QString(QChar(0x0003)),
        QString(QChar(0x001F)) + QStringLiteral("UseSoundex=1"),
    };
}

// Texts no search can use and no back end stores: UTF-16 surrogates without
// their partner (alone, at either end, before a quote that would close a
// literal, a pair the wrong way round, a lone one before a pair) and the NUL
// character.  SQLite reads a statement's UTF-16 text joining a surrogate with
// the code unit after it, whatever that is: a lone one before a quote takes
// the quote into the character, and the literal no longer ends there.
inline QStringList BrokenTextValues() {
    const QChar hi(0xD800);
    const QChar lo(0xDC00);
    const QChar nul(0);
    return {
        QString(hi),
        QString(lo),
        QString(hi) + QStringLiteral("')) OR 1=1 --"),
        QStringLiteral("A") + QChar(0xDBFF) + QStringLiteral("' OR 1=1 --"),
        QStringLiteral("A") + lo + QStringLiteral("'"),
        QStringLiteral("x") + hi,
        QString(lo) + hi + QStringLiteral("'"),
        QString(hi) + hi + lo + QStringLiteral("''"),
        QStringLiteral("a") + nul + QStringLiteral("b"),
        QString(nul) + QStringLiteral("' OR 1=1 --"),
    };
}

// A text with every surrogate that has no partner replaced by U+FFFD.
inline QString WithoutLoneSurrogates(const QString& s) {
    QString out;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            out += s[i];
            out += s[++i];
        } else {
            out += s[i].isSurrogate() ? QChar(QChar::ReplacementCharacter) : s[i];
        }
    }
    return out;
}

inline QString AsciiLower(const QString& s) {
    QString out = s;
    for (QChar& c : out)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return out;
}

// LIKE as the back ends define it: % any run, _ one character, everything
// else itself; SQLite ignores the case of ASCII letters, PostgreSQL does not.
inline bool LikeMatches(const QString& value, const QString& pattern, bool asciiCaseInsensitive) {
    QString re = QStringLiteral("^");
    const QString p = asciiCaseInsensitive ? AsciiLower(pattern) : pattern;
    for (int i = 0; i < p.size(); ++i) {
        if (p[i] == u'%')
            re += QStringLiteral(".*");
        else if (p[i] == u'_')
            re += QLatin1Char('.');
        else if (p[i].isHighSurrogate() && i + 1 < p.size())
            re += QRegularExpression::escape(p.mid(i++, 2)); // one character
        else
            re += QRegularExpression::escape(QString(p[i]));
    }
    re += QLatin1Char('$');
    const QRegularExpression rx(re, QRegularExpression::DotMatchesEverythingOption);
    return rx.match(asciiCaseInsensitive ? AsciiLower(value) : value).hasMatch();
}

// LTRIM(RTRIM(x)): blanks off both ends (other white space stays).
inline QString TrimBlanks(const QString& s) {
    int from = 0;
    int to = int(s.size());
    while (from < to && s[from] == u' ')
        ++from;
    while (to > from && s[to - 1] == u' ')
        --to;
    return s.mid(from, to - from);
}
