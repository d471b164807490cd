#pragma once
// The structure check: reads the #include lines of the program's sources and
// reports every break of the layering.
//
// The sources under src/ sit in one folder per library; the first part of a
// folder's path is its layer, lowest first:
//
//   core, config, db, logic, widgets, ui, app
//
// Three rules:
//   1. A logic unit (any file whose name does not begin with fm, fa or ui, the
//      forms, frames and widget units) includes no header of Qt Gui, Qt
//      Widgets or another widget module; this holds for tools/ too.
//   2. A folder includes nothing from a folder of a higher layer.
//   3. No include cycle between folders (also inside one layer).
// A folder under src/ whose first part is not a layer is itself a fault, so
// a new folder has to be placed in the layering.

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

struct TIncludeLine {
    QString File;       // the including file, relative to the tree's root ("src/db/VhDataSet.cpp")
    int Line = 0;       // 1-based
    QString Target;     // what it includes ("db/VhDialect.h", "QWidget", "QtWidgets/QWidget")
    bool Angle = false; // <...> rather than "..."
};

class TStructureCheck {
public:
    // `root`: the tree (holding src/ and tools/); `qtIncludeDir`: the folder
    // that holds Qt's module folders (QtCore, QtGui, QtWidgets, ...).
    TStructureCheck(const QString& root, const QString& qtIncludeDir);

    // The layers, lowest first.
    static const QStringList& Layers();
    // The Qt modules a logic unit may not include.
    static const QStringList& WidgetModules();

    // Every fault, one line each, sorted; empty when the tree is sound.
    QStringList Check() const;

    // The includes of one file.
    static QList<TIncludeLine> ReadIncludes(const QString& path, const QString& relativeName);
    // Whether a file is a form, frame or widget unit (by its name).
    static bool IsUserInterfaceUnit(const QString& fileName);
    // The Qt module of an angle-bracket include, empty when it is no Qt header.
    QString QtModuleOf(const QString& target) const;

private:
    QStringList CheckWidgetIncludes(const QList<TIncludeLine>& includes) const;
    QStringList CheckLayersAndCycles(const QList<TIncludeLine>& includes) const;
    QList<TIncludeLine> ReadTree(const QString& folder) const;

    QString FRoot;
    QString FQtIncludeDir;
};
