#include "db/VhDialect.h"

#include "db/VhSqlLexer.h"

#include <QSet>

QString BackendName(TVhBackend b) {
    switch (b) {
    case TVhBackend::SQLite:
        return QStringLiteral("SQLite");
    case TVhBackend::PostgreSQL:
        return QStringLiteral("PostgreSQL");
    case TVhBackend::SQLServer:
        return QStringLiteral("SQL Server");
    }
    return QString();
}

QString PostgresSchemaName(const QString& databaseName) {
    return databaseName.trimmed().toLower();
}

namespace {

bool isSimpleIdentifier(const QString& s) {
    if (s.isEmpty() || !(s[0].isLetter() || s[0] == u'_'))
        return false;
    for (QChar c : s)
        if (!(c.isLetterOrNumber() || c == u'_'))
            return false;
    return true;
}

const QSet<QString>& tableHints() {
    static const QSet<QString> hints{
        QStringLiteral("NOLOCK"),       QStringLiteral("READUNCOMMITTED"), QStringLiteral("READCOMMITTED"),
        QStringLiteral("ROWLOCK"),      QStringLiteral("UPDLOCK"),         QStringLiteral("HOLDLOCK"),
        QStringLiteral("TABLOCK"),      QStringLiteral("TABLOCKX"),        QStringLiteral("XLOCK"),
        QStringLiteral("PAGLOCK"),      QStringLiteral("NOWAIT"),          QStringLiteral("READPAST"),
        QStringLiteral("SERIALIZABLE"), QStringLiteral("REPEATABLEREAD")};
    return hints;
}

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
    TVhSqlTranslator(const TVhDialect& d, const QString& own) : D(d), Own(own.trimmed().toUpper()) {}

    TVhTranslatedSql Run(const QString& sql) {
        T = SqlTokenize(sql);
        if (D.RemovesTableHints())
            removeTableHints();
        if (D.Backend() != TVhBackend::SQLServer)
            translateNamesAndFunctions();
        if (D.TranslatesTop())
            translateTop();
        TVhTranslatedSql out;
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

    void removeTableHints() {
        for (int i = 0; i < T.size(); ++i) {
            if (!T[i].IsSymbol("("))
                continue;
            const int close = matchParen(i);
            if (close < 0)
                continue;
            bool allHints = true;
            int words = 0;
            for (int j = i + 1; j < close && allHints; ++j) {
                if (!T[j].IsSignificant())
                    continue;
                if (T[j].kind == TVhSqlToken::Word && tableHints().contains(T[j].text.toUpper()))
                    ++words;
                else if (!T[j].IsSymbol(","))
                    allHints = false;
            }
            if (!allHints || words == 0)
                continue;
            int from = i;
            const int p = prevSig(i);
            if (p >= 0 && T[p].IsWord("WITH"))
                from = p;
            T.erase(T.begin() + from, T.begin() + close + 1);
            // Keep neighbours apart when the hint was written without blanks.
            const bool spaceBefore = from > 0 && T[from - 1].kind == TVhSqlToken::Space;
            const bool spaceAfter = from < T.size() && T[from].kind == TVhSqlToken::Space;
            if (!spaceBefore && !spaceAfter)
                T.insert(from, makeToken(TVhSqlToken::Space, QStringLiteral(" ")));
            i = from;
        }
    }

    QString convertName(const TVhSqlToken& tok) const {
        if (tok.kind == TVhSqlToken::Word)
            return tok.text;
        return D.BracketIdentifier(tok.NameText());
    }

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
                const QString db = texts[texts.size() - 3];
                const QString object = texts.last();
                result = D.ThreePartName(db, object, isFunction, Own);
                if (!isFunction && db.toUpper() != Own && !Databases.contains(db.toUpper()))
                    Databases << db.toUpper();
            }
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
        const bool sqlite = D.Backend() == TVhBackend::SQLite;
        auto sym = [](const char* s) { return makeToken(TVhSqlToken::Symbol, QString::fromLatin1(s)); };
        if (name == QLatin1String("GETDATE")) {
            const QString repl =
                sqlite ? QStringLiteral("datetime('now','localtime')") : QStringLiteral("LOCALTIMESTAMP");
            T.erase(T.begin() + nameIdx, T.begin() + close + 1);
            T.insert(nameIdx, makeToken(TVhSqlToken::Word, repl));
        } else if (name == QLatin1String("NEWID")) {
            const QString repl =
                sqlite ? QStringLiteral("lower(hex(randomblob(16)))") : QStringLiteral("gen_random_uuid()");
            T.erase(T.begin() + nameIdx, T.begin() + close + 1);
            T.insert(nameIdx, makeToken(TVhSqlToken::Word, repl));
        } else if (name == QLatin1String("ISNULL")) {
            T[nameIdx].text = QStringLiteral("COALESCE");
        } else if (name == QLatin1String("LEN")) {
            // LEN ignores trailing blanks.
            T.insert(close, sym(")"));
            T[nameIdx].text = QStringLiteral("LENGTH(RTRIM");
        } else if (name == QLatin1String("LEFT") && sqlite) {
            const QList<int> commas = argCommas(open, close);
            if (commas.size() == 1) {
                T.insert(commas[0] + 1, makeToken(TVhSqlToken::Word, QStringLiteral(" 1,")));
                T[nameIdx].text = QStringLiteral("SUBSTR");
            }
        } else if (name == QLatin1String("RIGHT") && sqlite) {
            const QList<int> commas = argCommas(open, close);
            if (commas.size() == 1) {
                T.insert(close, sym(")"));
                T.insert(commas[0] + 1, makeToken(TVhSqlToken::Word, QStringLiteral(" -(")));
                T[nameIdx].text = QStringLiteral("SUBSTR");
            }
        } else if (name == QLatin1String("CHARINDEX")) {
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
                T[nameIdx].text = sqlite ? QStringLiteral("INSTR") : QStringLiteral("STRPOS");
            }
        } else {
            const QString mapped = D.FunctionName(name);
            if (!mapped.isEmpty())
                T[nameIdx].text = mapped;
        }
    }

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
                if (!pending.isEmpty() && pending.last().depth == depth) {
                    T.insert(i, makeToken(TVhSqlToken::Word,
                                          QStringLiteral(" LIMIT ") + pending.takeLast().limit));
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
                while (stop < T.size() && T[stop].kind == TVhSqlToken::Space)
                    ++stop;
                T.erase(T.begin() + k, T.begin() + stop);
                pending.append({depth, limit});
            }
        }
        while (!pending.isEmpty()) {
            // Before a trailing ';' and trailing blanks.
            int pos = T.size();
            while (pos > 0 && (!T[pos - 1].IsSignificant() || T[pos - 1].IsSymbol(";")))
                --pos;
            T.insert(pos, makeToken(TVhSqlToken::Word, QStringLiteral(" LIMIT ") + pending.takeLast().limit));
        }
    }
};

TVhTranslatedSql TVhDialect::Translate(const QString& sql, const QString& ownDatabase) const {
    return TVhSqlTranslator(*this, ownDatabase).Run(sql);
}

QString TVhDialect::QuoteLiteral(const QString& value) const {
    QString v = value;
    v.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

QString TVhDialect::DateLiteral(const QDate& d) const {
    return QLatin1Char('\'') + d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00'");
}

QString TVhDialect::DateTimeLiteral(const QDateTime& dt) const {
    return QLatin1Char('\'') + dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('\'');
}

QString TVhDialect::EscapeLike(const QString& value) const {
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        if (c == u'\\' || c == u'%' || c == u'_')
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString TVhDialect::LikeEscapeClause() const {
    return QStringLiteral(" ESCAPE '\\'");
}

QVariant TVhDialect::BindValue(const QVariant& v) const {
    if (v.typeId() == QMetaType::Bool)
        return v.isNull() ? QVariant(QMetaType::fromType<int>()) : QVariant(v.toBool() ? 1 : 0);
    return v;
}

QString TVhDialect::BracketIdentifier(const QString& name) const {
    QString n = name;
    n.replace(QLatin1Char(']'), QStringLiteral("]]"));
    return QLatin1Char('[') + n + QLatin1Char(']');
}

QString TVhDialect::ThreePartName(const QString& db, const QString& object, bool, const QString&) const {
    return db + QStringLiteral(".dbo.") + object;
}

QString TVhDialect::FunctionName(const QString&) const {
    return QString();
}

// --- SQL Server ---------------------------------------------------------------

QString TVhSqlServerDialect::QuoteLiteral(const QString& value) const {
    const QString quoted = TVhDialect::QuoteLiteral(value);
    for (QChar c : value)
        if (c.unicode() > 0x7F)
            return QLatin1Char('N') + quoted;
    return quoted;
}

QString TVhSqlServerDialect::QuoteIdentifier(const QString& name) const {
    return BracketIdentifier(name);
}

QString TVhSqlServerDialect::EscapeLike(const QString& value) const {
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        if (c == u'[' || c == u'%' || c == u'_')
            out += QLatin1Char('[') + c + QLatin1Char(']');
        else
            out += c;
    }
    return out;
}

QString TVhSqlServerDialect::DateLiteral(const QDate& d) const {
    return QLatin1Char('\'') + d.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('\'');
}

QString TVhSqlServerDialect::DateTimeLiteral(const QDateTime& dt) const {
    return QLatin1Char('\'') + dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('\'');
}

// --- SQLite -------------------------------------------------------------------

QString TVhSqliteDialect::QuoteIdentifier(const QString& name) const {
    return BracketIdentifier(name);
}

// SQLite would read an unknown "name" as a string; [name] is always a name.
QString TVhSqliteDialect::BracketIdentifier(const QString& name) const {
    return TVhDialect::BracketIdentifier(name);
}

QString TVhSqliteDialect::ThreePartName(const QString& db, const QString& object, bool isFunction,
                                        const QString& ownDatabase) const {
    const QString obj = isSimpleIdentifier(object) ? object : BracketIdentifier(object);
    if (isFunction || db.toUpper() == ownDatabase.toUpper() || db.isEmpty())
        return obj;
    return BracketIdentifier(db.toUpper()) + QLatin1Char('.') + obj;
}

QString TVhSqliteDialect::FunctionName(const QString& upperName) const {
    if (upperName == QLatin1String("SUBSTRING"))
        return QStringLiteral("SUBSTR");
    return QString();
}

QVariant TVhSqliteDialect::BindValue(const QVariant& v) const {
    if (v.isNull())
        return TVhDialect::BindValue(v);
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    default:
        return TVhDialect::BindValue(v);
    }
}

// --- PostgreSQL ---------------------------------------------------------------

QString TVhPostgresDialect::QuoteIdentifier(const QString& name) const {
    QString n = name.toLower();
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

QString TVhPostgresDialect::BracketIdentifier(const QString& name) const {
    return QuoteIdentifier(name);
}

QString TVhPostgresDialect::ThreePartName(const QString& db, const QString& object, bool isFunction,
                                          const QString&) const {
    const QString obj = isSimpleIdentifier(object) ? object.toLower() : QuoteIdentifier(object);
    if (isFunction || db.isEmpty())
        return obj;
    const QString schema = PostgresSchemaName(db);
    return (isSimpleIdentifier(schema) ? schema : QuoteIdentifier(schema)) + QLatin1Char('.') + obj;
}

QString TVhPostgresDialect::FunctionName(const QString&) const {
    return QString();
}

QString TVhPostgresDialect::DateLiteral(const QDate& d) const {
    return QStringLiteral("TIMESTAMP '") + d.toString(QStringLiteral("yyyy-MM-dd")) +
           QStringLiteral(" 00:00:00'");
}

QString TVhPostgresDialect::DateTimeLiteral(const QDateTime& dt) const {
    return QStringLiteral("TIMESTAMP '") + dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
           QLatin1Char('\'');
}

QVariant TVhPostgresDialect::BindValue(const QVariant& v) const {
    if (!v.isNull() && v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    return TVhDialect::BindValue(v);
}

const TVhDialect& DialectFor(TVhBackend backend) {
    static const TVhSqliteDialect sqlite;
    static const TVhPostgresDialect postgres;
    static const TVhSqlServerDialect sqlserver;
    switch (backend) {
    case TVhBackend::SQLite:
        return sqlite;
    case TVhBackend::PostgreSQL:
        return postgres;
    case TVhBackend::SQLServer:
        return sqlserver;
    }
    return sqlite;
}
