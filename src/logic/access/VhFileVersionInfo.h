#pragma once
// Version information of program files.
//
// The program carries its version values in its own file: the values set in
// the build (product name, file description, file version, company name and
// the custom key DataAccessMethod) are compiled into a small version record
// that TVhFileVersionInfo finds in any file that holds one - the running
// program, another copy of it, a test program linked with the same code.
//
//   TVhFileVersionInfo info(QCoreApplication::applicationFilePath());
//   info.FileVersion();               // "1.0.0.0"
//   info.Value("DataAccessMethod");   // a custom key
//
// A file without a version record (a library, a text file, a missing file)
// answers every key with "Value Not Available", as does a file without the
// key asked for.  Nothing here raises.

#include <QMap>
#include <QString>

class TVhFileVersionInfo {
public:
    // The answer for a key the file does not have.
    static QString ValueNotAvailable();

    explicit TVhFileVersionInfo(const QString& fileName = QString());

    // Points the reader at a file and reads its version record.
    void SetFileName(const QString& fileName);
    QString FileName() const { return FFileName; }

    // True when the file has a version record.
    bool HasVersionInfo() const { return !FValues.isEmpty(); }

    // The standard keys and custom keys by name (names compare exactly).
    QString Value(const QString& key) const;
    QString FileDescription() const { return Value(QStringLiteral("FileDescription")); }
    QString FileVersion() const { return Value(QStringLiteral("FileVersion")); }
    QString ProductName() const { return Value(QStringLiteral("ProductName")); }
    QString CompanyName() const { return Value(QStringLiteral("CompanyName")); }

    // The version record compiled into this program, as name=value pairs.
    static QMap<QString, QString> ProgramValues();
    // Reads the version record of a file (empty when it has none).
    static QMap<QString, QString> ReadValues(const QString& fileName);

private:
    QString FFileName;
    QMap<QString, QString> FValues;
};
