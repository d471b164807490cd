/*
 * Keeps a configuration file in memory as a list of sections, each a list of key/value pairs in
 * the order first set, and turns it into text and a file. Set checks names and values, then
 * replaces or appends. Value and Text read the same list. Save writes Text through a QSaveFile, so
 * the old file is replaced only when commit succeeds.
 */
#include "adIniFile.h"

#include "core/utErrors.h"

#include <QSaveFile>

namespace {
bool HasLineBreak(const QString& s) {
    for (QChar c : s)
        if (c == u'\n' || c == u'\r' || c == QChar(0))
            return true;
    return false;
}
} // namespace

void TAdIniFile::Set(const QString& section, const QString& key, const QString& value) {
    if (section.trimmed().isEmpty() || HasLineBreak(section) || section.contains(QLatin1Char('[')) ||
        section.contains(QLatin1Char(']')))
        throw Exception(
            QStringLiteral("'%1' cannot be the name of a configuration file section.").arg(section));
    // The trimmed key is tested for a leading '[', ';' or '#', since a reader would take such a
    // line as a header or comment; an '=' anywhere would split key from value at the wrong place.
    if (key.trimmed().isEmpty() || HasLineBreak(key) || key.contains(QLatin1Char('=')) ||
        key.trimmed().startsWith(QLatin1Char('[')) || key.trimmed().startsWith(QLatin1Char(';')) ||
        key.trimmed().startsWith(QLatin1Char('#')))
        throw Exception(QStringLiteral("'%1' cannot be the name of a configuration file key.").arg(key));
    if (HasLineBreak(value))
        throw Exception(QStringLiteral("The value of %1 in [%2] must be one line.").arg(key, section));
    // Names match without regard to case, so Set("paths", "helppath", v) after Set("Paths",
    // "HelpPath", w) replaces the value but keeps the first spelling of both names.
    for (TSection& s : FSections) {
        if (s.name.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        for (auto& item : s.items) {
            if (item.first.compare(key, Qt::CaseInsensitive) == 0) {
                item.second = value;
                return;
            }
        }
        s.items.append({key, value});
        return;
    }
    FSections.append({section, {{key, value}}});
}

QString TAdIniFile::Value(const QString& section, const QString& key) const {
    for (const TSection& s : FSections)
        if (s.name.compare(section, Qt::CaseInsensitive) == 0)
            for (const auto& item : s.items)
                if (item.first.compare(key, Qt::CaseInsensitive) == 0)
                    return item.second;
    return QString();
}

QString TAdIniFile::Text() const {
    QString text;
    for (const TSection& s : FSections) {
        // The blank line goes before every section but the first, so sections A and B give
        // "[A]\nk=v\n\n[B]\n..." with no blank line at the end.
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += QLatin1Char('[') + s.name + QStringLiteral("]\n");
        for (const auto& item : s.items)
            text += item.first + QLatin1Char('=') + item.second + QLatin1Char('\n');
    }
    return text;
}

void TAdIniFile::Save(const QString& fileName, QFileDevice::Permissions permissions) const {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString()));
    // Permissions are set on the still-empty temporary file before anything is written; on failure
    // cancelWriting discards it and the existing file stays as it was.
    if (!file.setPermissions(permissions)) {
        file.cancelWriting();
        throw Exception(QStringLiteral("Cannot set the permissions of %1.").arg(fileName));
    }
    file.write(Text().toUtf8());
    // QSaveFile remembers write errors, so a failed write shows up here as a failed commit, and
    // the target is then not replaced.
    if (!file.commit())
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString()));
}
