#pragma once
// Writing configuration files (Varnholt.ini, ZeltoMCT.ini).
//
// Sections and keys are kept in the order they are first set.  The file is
// written atomically (a temporary file renamed over the old one) and gets its
// permissions before any content is written, so a file that can hold a
// password is never readable by others, not even for a moment.

#include <QFileDevice>
#include <QList>
#include <QPair>
#include <QString>

class TAdIniFile {
public:
    // Sets a key (replacing its value when it is already set).  Raises
    // Exception for a name or value that INI syntax cannot hold (line
    // breaks, '=' or brackets in a key, brackets in a section name).
    void Set(const QString& section, const QString& key, const QString& value);
    QString Value(const QString& section, const QString& key) const;

    // The file's text: "[Section]" lines, "key=value" lines, a blank line
    // between sections, '\n' line ends.
    QString Text() const;

    // Writes the file with the given permissions (default 0600).  Raises
    // Exception when it cannot be written.
    void Save(const QString& fileName,
              QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner) const;

private:
    struct TSection {
        QString name;
        QList<QPair<QString, QString>> items;
    };
    QList<TSection> FSections;
};
