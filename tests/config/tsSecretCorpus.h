#pragma once
// Connection strings that hold a secret marker in a password item of every
// shape a hand-edited configuration file or registry row may give it: the
// separator before the key missing (the value of the item before runs on
// into the key), the key in any letter case and spelling (Password, Pwd),
// blanks and tabs around the '=', the value in braces or quotes, doubled
// separators and '=', items without their '=' beside it, a login run
// together with it.  The marker must never appear in anything the program
// shows, prints or writes (compare without regard to case: a database name
// made of a value is upper-cased).
//
//   for (const TSecretCase& c : SecretConnectionStrings(base)) ... c.text ...
//   QVERIFY(!output.contains(kSecretMarker, Qt::CaseInsensitive));

#include <QList>
#include <QString>
#include <QStringList>

inline const QString kSecretMarker = QStringLiteral("Mq7xHushMarker");

struct TSecretCase {
    QString name; // for the test row: shape, key and place
    QString text; // the connection string
};

// The password items, %1 the key and %2 the value, each with what goes
// before it (a ';', nothing, a blank) as it is laid after another item.
inline QStringList SecretItemShapes() {
    return {
        QStringLiteral(";%1=%2"),
        QStringLiteral(" %1=%2"),
        QStringLiteral("%1=%2"),
        QStringLiteral(";%1 = %2 "),
        QStringLiteral("; %1=%2"),
        QStringLiteral("\t%1=\t%2"),
        QStringLiteral(";%1={%2}"),
        QStringLiteral(";%1={%2;x}"),
        QStringLiteral(";%1=\"%2\""),
        QStringLiteral(" %1='%2 x'"),
        QStringLiteral(";;%1=%2;;"),
        QStringLiteral(" %1=%2 Extra=1"),
        QStringLiteral(";%1=%2;Pwd=%2"),
        // Items that lack their '=' next to the password item, a doubled
        // '=', and a login run together with it.
        QStringLiteral(";Junk;%1=%2"),
        QStringLiteral(";%1=%2;Junk"),
        QStringLiteral(";%1==%2"),
        QStringLiteral(" User ID=fi %1=%2"),
    };
}

inline QStringList SecretKeySpellings() {
    return {QStringLiteral("Password"), QStringLiteral("PASSWORD"), QStringLiteral("password"),
            QStringLiteral("PassWord"), QStringLiteral("Pwd"),      QStringLiteral("PWD"),
            QStringLiteral("pwd")};
}

// Where an item goes into the base string.
enum class TSecretPlace {
    End,            // after the last item
    AfterFirstItem, // after the first item (the Provider of the strings the program makes)
    Start,          // before the first item
};

inline QString PlaceSecret(const QString& base, const QString& item, TSecretPlace place) {
    switch (place) {
    case TSecretPlace::End:
        return base + item;
    case TSecretPlace::AfterFirstItem: {
        const qsizetype semicolon = base.indexOf(QLatin1Char(';'));
        if (semicolon < 0)
            return base + item;
        return base.left(semicolon) + item + base.mid(semicolon);
    }
    case TSecretPlace::Start: {
        QString lead = item;
        while (!lead.isEmpty() && (lead.front() == QLatin1Char(';') || lead.front().isSpace()))
            lead.remove(0, 1);
        return lead + QLatin1Char(';') + base;
    }
    }
    return base;
}

// Every shape with every key spelling at every place (`all`), or every shape
// once, with the key spellings and places taking turns (a smaller set for
// runs of the whole program).
inline QList<TSecretCase> SecretConnectionStrings(const QString& base, bool all = true) {
    static const QList<QPair<TSecretPlace, QString>> places = {
        {TSecretPlace::End, QStringLiteral("at the end")},
        {TSecretPlace::AfterFirstItem, QStringLiteral("after the first item")},
        {TSecretPlace::Start, QStringLiteral("at the start")}};
    const QStringList shapes = SecretItemShapes();
    const QStringList keys = SecretKeySpellings();
    QList<TSecretCase> cases;
    for (qsizetype s = 0; s < shapes.size(); ++s) {
        for (qsizetype k = 0; k < keys.size(); ++k) {
            for (qsizetype p = 0; p < places.size(); ++p) {
                if (!all && (k != s % keys.size() || p != s % places.size()))
                    continue;
                const QString item = shapes[s].arg(keys[k], kSecretMarker);
                QString name = shapes[s];
                name.replace(QLatin1Char('\t'), QStringLiteral("<tab>"));
                cases.append(
                    {QStringLiteral("[%1] %2").arg(name.arg(keys[k], QStringLiteral("S")), places[p].second),
                     PlaceSecret(base, item, places[p].first)});
            }
        }
    }
    return cases;
}
