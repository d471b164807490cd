#pragma once
// Hostile values for the search filters: quotes, LIKE wildcards and escape
// characters of every back end, comment and parameter marks, the state-string
// control characters and non-ASCII text.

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
