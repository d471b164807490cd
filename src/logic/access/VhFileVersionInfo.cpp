#include "logic/access/VhFileVersionInfo.h"

#include "fiVersion.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {

// The version record of this program: a marker, then name=value items each
// ended by \x01, then \x02.  It lies in the program file, where a reader of
// the file finds it.
#define FI_VERSION_ITEM(name, value) name "=" value "\x01"
// clang-format off
[[gnu::used]] const char kVersionRecord[] =
    "\x01" "VhVersionInfo" "\x01"
    FI_VERSION_ITEM("ProductName", FI_PRODUCT_NAME)
    FI_VERSION_ITEM("FileDescription", FI_FILE_DESCRIPTION)
    FI_VERSION_ITEM("FileVersion", FI_FILE_VERSION)
    FI_VERSION_ITEM("CompanyName", FI_COMPANY_NAME)
    FI_VERSION_ITEM("DataAccessMethod", "Qt SQL: SQLite, PostgreSQL, SQL Server (ODBC)")
    "\x02";
// clang-format on
#undef FI_VERSION_ITEM

// The longest record a reader accepts.
constexpr qsizetype kMaxRecordLength = 4096;

// The marker followed by the first key, put together at run time so that the
// whole sequence occurs in the program file only inside the record itself.
QByteArray RecordStart() {
    QByteArray start(1, '\x01');
    start += "VhVersion";
    start += "Info";
    start += '\x01';
    start += "ProductName=";
    return start;
}

// Parses the items of a record beginning at `data` (after the marker).
QMap<QString, QString> ParseRecord(const char* data, qsizetype length) {
    QMap<QString, QString> values;
    qsizetype pos = 0;
    while (pos < length && data[pos] != '\x02') {
        qsizetype end = pos;
        while (end < length && data[end] != '\x01' && data[end] != '\x02')
            ++end;
        if (end >= length)
            return {}; // no end mark: not a record
        const QString item = QString::fromUtf8(data + pos, end - pos);
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq > 0)
            values.insert(item.left(eq), item.mid(eq + 1));
        pos = data[end] == '\x01' ? end + 1 : end;
    }
    return pos < length ? values : QMap<QString, QString>();
}

QMap<QString, QString> ParseFromMarker(const char* data, qsizetype size, qsizetype markerPos) {
    const qsizetype itemsStart = markerPos + qsizetype(sizeof("\x01VhVersionInfo\x01")) - 1;
    const qsizetype length = std::min(kMaxRecordLength, size - itemsStart);
    return ParseRecord(data + itemsStart, length);
}

bool IsRunningProgram(const QString& canonicalPath) {
    if (!QCoreApplication::instance() || canonicalPath.isEmpty())
        return false;
    return QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath() == canonicalPath;
}

} // namespace

QString TVhFileVersionInfo::ValueNotAvailable() {
    return QStringLiteral("Value Not Available");
}

TVhFileVersionInfo::TVhFileVersionInfo(const QString& fileName) {
    if (!fileName.isEmpty())
        SetFileName(fileName);
}

void TVhFileVersionInfo::SetFileName(const QString& fileName) {
    FFileName = fileName;
    FValues = ReadValues(fileName);
}

QString TVhFileVersionInfo::Value(const QString& key) const {
    const auto it = FValues.constFind(key);
    return it == FValues.constEnd() ? ValueNotAvailable() : it.value();
}

QMap<QString, QString> TVhFileVersionInfo::ProgramValues() {
    const QByteArray start = RecordStart();
    const qsizetype size = qsizetype(sizeof(kVersionRecord)) - 1;
    const qsizetype at = QByteArrayView(kVersionRecord, size).indexOf(QByteArrayView(start));
    return at < 0 ? QMap<QString, QString>() : ParseFromMarker(kVersionRecord, size, at);
}

QMap<QString, QString> TVhFileVersionInfo::ReadValues(const QString& fileName) {
    if (fileName.isEmpty())
        return {};
    const QFileInfo fi(fileName);
    if (!fi.isFile())
        return {};
    if (IsRunningProgram(fi.canonicalFilePath()))
        return ProgramValues();
    QFile file(fi.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0)
        return {};
    const qsizetype size = qsizetype(file.size());
    const uchar* mapped = file.map(0, size);
    QByteArray buffer;
    const char* data = nullptr;
    if (mapped) {
        data = reinterpret_cast<const char*>(mapped);
    } else {
        buffer = file.readAll();
        data = buffer.constData();
    }
    const QByteArray start = RecordStart();
    const qsizetype at = QByteArrayView(data, size).indexOf(QByteArrayView(start));
    QMap<QString, QString> values;
    if (at >= 0)
        values = ParseFromMarker(data, size, at);
    if (mapped)
        file.unmap(const_cast<uchar*>(mapped));
    return values;
}
