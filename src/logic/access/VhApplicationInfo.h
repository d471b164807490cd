#pragma once
// Descriptive names of the running program.
//
// TVhApplicationInfo is a program-wide record of names that a module may fill
// in to override what the program's version information says (the About box
// and the splash window read it).  The Field Interview program sets none of
// them, so the displays fall back to the version values compiled into the
// program (TVhVersionInfo::Program(): product name, file description, file
// version).

#include <QString>
#include <QStringList>

class TVhApplicationInfo {
public:
    TVhApplicationInfo() = default;

    QString ReportTypeName() const { return FReportTypeName; }
    void SetReportTypeName(const QString& value) { FReportTypeName = value; }
    QString LongName() const { return FLongName; }
    void SetLongName(const QString& value) { FLongName = value; }
    QString ShortName() const { return FShortName; }
    void SetShortName(const QString& value) { FShortName = value; }
    QString LongGroupName() const { return FLongGroupName; }
    void SetLongGroupName(const QString& value) { FLongGroupName = value; }
    QString ReportNumberPrefix() const { return FReportNumberPrefix; }
    void SetReportNumberPrefix(const QString& value) { FReportNumberPrefix = value; }
    QString ShortGroupName() const { return FShortGroupName; }
    void SetShortGroupName(const QString& value) { FShortGroupName = value; }
    int Variation() const { return FVariation; }
    void SetVariation(int value) { FVariation = value; }
    // Owned by the record; read-only as a property, its content may change.
    QStringList& ConfigStrings() { return FConfigStrings; }
    const QStringList& ConfigStrings() const { return FConfigStrings; }
    QString HelpFileName() const { return FHelpFileName; }
    void SetHelpFileName(const QString& value) { FHelpFileName = value; }

private:
    QString FReportTypeName;
    QString FLongName;
    QString FShortName;
    QString FLongGroupName;
    QString FReportNumberPrefix;
    QString FShortGroupName;
    int FVariation = 0;
    QStringList FConfigStrings;
    QString FHelpFileName;
};

// The program-wide instance, from program start to program end.
TVhApplicationInfo& VhApplicationInfo();

// The version values of the program file.
struct TVhVersionInfo {
    QString ProductName;     // "ProductName"
    QString FileDescription; // "FileDescription"
    QString FileVersion;     // "FileVersion"
    // The values compiled into this program.
    static TVhVersionInfo Program();
};

// What the About box and the splash window show as the program group and the
// module name: the application info's long names, or the version values when
// those are empty.
QString ApplicationGroupName(const TVhApplicationInfo& info, const TVhVersionInfo& version);
QString ApplicationModuleName(const TVhApplicationInfo& info, const TVhVersionInfo& version);
