#pragma once
// A small SQL tokenizer for statements in the program's (SQL Server) form.
// It keeps every character of the input: joining the token texts gives the
// statement back unchanged, so translators can work token by token.

#include <QList>
#include <QString>

struct TVhSqlToken {
    enum Kind {
        Space,        // blanks, line breaks
        Comment,      // -- ... or /* ... */
        Word,         // identifier or keyword
        Bracketed,    // [name]
        DoubleQuoted, // "name"
        String,       // 'text' (N'text' has unicode = true)
        Number,
        Param,  // :Name
        Symbol, // punctuation and operators: ( ) , . ; = <> <= >= :: etc.
    };
    Kind kind = Symbol;
    QString text;
    bool unicode = false; // String written as N'...'

    bool IsSignificant() const { return kind != Space && kind != Comment; }
    bool IsWord(const char* upper) const; // a Word equal (case-insensitive) to `upper`
    bool IsSymbol(const char* s) const { return kind == Symbol && text == QLatin1String(s); }
    bool IsName() const { return kind == Word || kind == Bracketed || kind == DoubleQuoted; }
    // The identifier without its quotes ([a]]b] -> a]b, "a""b" -> a"b).
    QString NameText() const;
    // String value without the quotes (doubled quotes undone).
    QString StringValue() const;
};

QList<TVhSqlToken> SqlTokenize(const QString& sql);
QString SqlJoin(const QList<TVhSqlToken>& tokens);
