#include "logic/access/utLoadedModules.h"

#include "logic/access/VhFileVersionInfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QtGlobal>

#include <gnu/libc-version.h>
#include <sodium.h>
#include <sqlite3.h>

namespace {

// True for a file name of a shared object: "name.so" or "name.so.<version>".
bool IsSharedObjectName(const QString& fileName) {
    static const QRegularExpression so(QStringLiteral("\\.so(\\.[0-9][0-9.]*)?$"));
    return so.match(fileName).hasMatch();
}

// The release a library of this process reports about itself; empty when
// the library is not one of those that can be asked.
QString OwnLibraryVersion(const QString& fileName) {
    if (fileName.startsWith(QLatin1String("libc.so")) || fileName.startsWith(QLatin1String("ld-linux")))
        return QString::fromLatin1(gnu_get_libc_version());
    if (fileName.startsWith(QLatin1String("libsqlite3.so")))
        return QString::fromLatin1(sqlite3_libversion());
    if (fileName.startsWith(QLatin1String("libsodium.so")))
        return QString::fromLatin1(sodium_version_string());
    if (fileName.startsWith(QLatin1String("libQt6")) && fileName.contains(QLatin1String(".so")))
        return QString::fromLatin1(qVersion());
    return QString();
}

// The path of one line of a process map: the text after the fifth field
// (it may hold blanks); empty when the line has none.
QString MapsLinePath(const QString& line) {
    qsizetype pos = 0;
    const qsizetype n = line.size();
    for (int field = 0; field < 5; ++field) {
        while (pos < n && line.at(pos).isSpace())
            ++pos;
        if (pos >= n)
            return QString();
        while (pos < n && !line.at(pos).isSpace())
            ++pos;
    }
    return line.mid(pos).trimmed();
}

} // namespace

QString SharedLibraryNameVersion(const QString& fileName) {
    static const QRegularExpression suffix(QStringLiteral("\\.so\\.([0-9]+(\\.[0-9]+)*)$"));
    const QRegularExpressionMatch m = suffix.match(fileName);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString ModuleFileVersion(const QString& path) {
    const QString fileName = QFileInfo(path).fileName();
    if (IsSharedObjectName(fileName)) {
        const QString own = OwnLibraryVersion(fileName);
        if (!own.isEmpty())
            return own;
        return SharedLibraryNameVersion(fileName);
    }
    const TVhFileVersionInfo info(path);
    return info.HasVersionInfo() ? info.FileVersion() : QString();
}

QList<TVhLoadedModule> ParseProcessMaps(const QString& maps, const QString& programPath) {
    QList<TVhLoadedModule> modules;
    QSet<QString> seen;
    const QString program = QFileInfo(programPath).absoluteFilePath();
    const QStringList lines = maps.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        // address perms offset dev inode pathname; the path is the rest of
        // the line and may hold blanks.
        QString path = MapsLinePath(line);
        if (!path.startsWith(QLatin1Char('/')))
            continue; // [heap], [stack], anonymous mappings
        if (path.endsWith(QLatin1String(" (deleted)")))
            path.chop(int(sizeof(" (deleted)") - 1));
        if (seen.contains(path))
            continue;
        const QString fileName = QFileInfo(path).fileName();
        if (path != program && !IsSharedObjectName(fileName))
            continue; // locale data, caches, fonts
        seen.insert(path);
        modules.append({fileName, ModuleFileVersion(path), path});
    }
    return modules;
}

QList<TVhLoadedModule> LoadedModules(bool* ok) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    // The map is a virtual file of unknown size: read it to the end.
    if (!maps.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (ok)
            *ok = false;
        return {};
    }
    const QString text = QString::fromLocal8Bit(maps.readAll());
    if (ok)
        *ok = !text.isEmpty();
    const QString program =
        QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    return ParseProcessMaps(text, program);
}
