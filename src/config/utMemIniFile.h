#pragma once
// A read-only INI file held in memory.
//
// The whole file is read once; look-ups never touch the disk again.  The
// reader is forgiving, because configuration files are edited by hand on many
// workstations:
//   - CRLF, LF and lone CR line ends; a UTF-8 byte-order mark is skipped;
//     bytes that are not valid UTF-8 are replaced, never fatal;
//   - lines whose first non-blank character is ';' or '#' are comments, blank
//     lines are ignored;
//   - "[Name]" starts a section (text after the closing bracket is ignored);
//     a line that begins with '[' but has no closing bracket is broken: the
//     keys after it, up to the next good section line, are dropped rather
//     than filed under the wrong section;
//   - "key=value": name and value are the text before and after the first
//     '=', both trimmed; the value is kept as written (a ';' inside a value,
//     as in connection strings, is part of the value);
//   - lines without '=' and keys before the first section are ignored;
//   - section and key names compare without regard to case; when a key is
//     given twice, the first value counts.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TVhMemIniFile {
public:
    TVhMemIniFile() = default;

    // Reads a file.  A file that is missing or cannot be read gives an empty
    // content; Loaded() tells whether it was read.
    static TVhMemIniFile FromFile(const QString& fileName);
    // Parses text given as bytes (UTF-8, with or without byte-order mark).
    static TVhMemIniFile FromBytes(const QByteArray& bytes);

    bool Loaded() const { return FLoaded; }
    QString FileName() const { return FFileName; }

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    // The value of a key, or `defaultValue` when the key is missing.  An
    // empty value given in the file is returned as empty.
    QString ReadString(const QString& section, const QString& key,
                       const QString& defaultValue = QString()) const;
    // Integers are decimal with an optional sign; a missing or non-numeric
    // value gives the default.
    qint64 ReadInteger(const QString& section, const QString& key, qint64 defaultValue) const;
    // Booleans are integers: 0 is false, any other integer is true; a missing
    // or non-numeric value (such as "yes") gives the default.
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    // The key names of a section in file order, as written.
    QStringList ReadSection(const QString& section) const;
    // The section names in file order, as written.
    QStringList Sections() const;

private:
    struct TSection {
        QString name;
        QList<QPair<QString, QString>> items; // key as written, value
        QHash<QString, qsizetype> index;      // folded key -> first item
    };
    const TSection* FindSection(const QString& section) const;
    static QString Fold(const QString& name) { return name.toCaseFolded(); }

    QList<TSection> FSections;
    QHash<QString, qsizetype> FSectionIndex; // folded name -> FSections index
    QString FFileName;
    bool FLoaded = false;
};
