// The structure check on the program's own tree, and on small planted trees
// that show each fault it must refuse.
#include "tsStructureCheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestStructure : public QObject {
    Q_OBJECT
private slots:
    void theProgramsTreeKeepsItsLayers();
    void plantedFaults_data();
    void plantedFaults();
    void qtModules_data();
    void qtModules();

private:
    // Writes `files` (path -> text) into a new temporary tree.
    static void Plant(const QTemporaryDir& dir, const QMap<QString, QString>& files);
};

void TestStructure::Plant(const QTemporaryDir& dir, const QMap<QString, QString>& files) {
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString path = dir.filePath(it.key());
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(it.value().toUtf8());
    }
}

void TestStructure::theProgramsTreeKeepsItsLayers() {
    const QString root = qEnvironmentVariable("FI_TEST_SOURCE_DIR");
    // Check returns no faults for a folder without src/, so this guards against a wrong or unset
    // FI_TEST_SOURCE_DIR passing without anything being checked.
    QVERIFY2(QFileInfo(root + QStringLiteral("/src/core")).isDir(), qPrintable(root));
    const QStringList faults = TStructureCheck(root, QStringLiteral(FI_QT_INCLUDE_DIR)).Check();
    // On failure, prints every fault on its own line.
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("\n") + faults.join(QLatin1Char('\n'))));
}

void TestStructure::plantedFaults_data() {
    QTest::addColumn<QVariantMap>("files");
    // Each expected entry need only be a prefix, which lets the layer-list tail or the evidence of
    // a fault be left out.
    QTest::addColumn<QStringList>("expected"); // a part of each fault, in sorted order

    const QString sound = QStringLiteral("#include \"core/utText.h\"\n#include <QString>\n");
    // Covers allowed includes: core includes QtCore, db includes the lower core, a form in ui
    // includes QWidget and a lower db header, and a ui-prefixed widget unit uses the module-path
    // form.
    QTest::newRow("sound tree") << QVariantMap{{"src/core/utText.h", "#include <QString>\n"},
                                               {"src/db/VhDb.cpp", sound},
                                               {"src/ui/fi/fmView.cpp",
                                                "#include <QWidget>\n#include \"db/VhDb.h\"\n"},
                                               {"src/widgets/uiEdit.h", "#include <QtWidgets/QLineEdit>\n"}}
                                << QStringList();
    QTest::newRow("widget header in a logic unit")
        << QVariantMap{{"src/logic/fi/dmFI.cpp", "#include \"db/VhDb.h\"\n\n#include <QWidget>\n"}}
        << QStringList{"src/logic/fi/dmFI.cpp:3: the logic unit includes <QWidget> of QtWidgets"};
    // The app layer does not exempt a file. Only the fm/fa/ui name prefix does, so utStart.h is a
    // logic unit.
    QTest::newRow("gui header in a logic unit, module form")
        << QVariantMap{{"src/app/utStart.h", "#include <QtGui/QFont>\n"}}
        << QStringList{"src/app/utStart.h:1: the logic unit includes <QtGui/QFont> of QtGui"};
    QTest::newRow("module header in a tool")
        << QVariantMap{{"tools/admin/adMain.cpp", "#include <QtWidgets>\n"}}
        << QStringList{"tools/admin/adMain.cpp:1: the logic unit includes <QtWidgets> of QtWidgets"};
    QTest::newRow("include of a higher layer")
        << QVariantMap{{"src/db/VhDb.cpp", "#include \"logic/fi/dmFI.h\"\n"}}
        << QStringList{
               "src/db/VhDb.cpp:1: src/db (layer db) includes logic/fi/dmFI.h of the higher layer logic"};
    QTest::newRow("cycle of two folders in one layer")
        << QVariantMap{{"src/logic/access/dmAccess.cpp", "#include \"logic/fi/dmFI.h\"\n"},
                       {"src/logic/fi/dmFI.cpp", "\n#include \"logic/access/dmAccess.h\"\n"}}
        << QStringList{"include cycle between folders: logic/access -> logic/fi -> logic/access "
                       "(src/logic/access/dmAccess.cpp:1 includes logic/fi/dmFI.h; "
                       "src/logic/fi/dmFI.cpp:2 includes logic/access/dmAccess.h)"};
    // Gives two faults: the cycle starting at the alphabetically first folder ui/a, and the
    // widgets -> ui edge that breaks the layers. The ui/b -> widgets include goes to a lower layer
    // and only closes the cycle.
    QTest::newRow("cycle of three folders across layers")
        << QVariantMap{{"src/ui/a/faA.cpp", "#include \"ui/b/faB.h\"\n"},
                       {"src/ui/b/faB.cpp", "#include \"widgets/uiC.h\"\n"},
                       {"src/widgets/uiC.cpp", "#include \"ui/a/faA.h\"\n"}}
        << QStringList{"include cycle between folders: ui/a -> ui/b -> widgets -> ui/a",
                       "src/widgets/uiC.cpp:1: src/widgets (layer widgets) includes ui/a/faA.h of the higher "
                       "layer ui"};
    // This prefix stops before the listed layers, and the message carries no line number.
    QTest::newRow("folder outside the layers")
        << QVariantMap{{"src/misc/utThing.cpp", "#include <QString>\n"}}
        << QStringList{"src/misc/utThing.cpp: the folder src/misc belongs to no layer"};
}

void TestStructure::plantedFaults() {
    QFETCH(QVariantMap, files);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The data column holds a QVariantMap, so its values are turned back into strings for Plant.
    QMap<QString, QString> texts;
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        texts.insert(it.key(), it.value().toString());
    Plant(dir, texts);
    const QStringList faults = TStructureCheck(dir.path(), QStringLiteral(FI_QT_INCLUDE_DIR)).Check();
    // Comparing the sizes first keeps the loop from indexing past expected, and the loop also
    // checks the order of the faults.
    QCOMPARE(faults.size(), expected.size());
    for (int i = 0; i < faults.size(); ++i)
        QVERIFY2(faults[i].startsWith(expected[i]), qPrintable(faults[i]));
}

void TestStructure::qtModules_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("module");
    // These rows look for real header files in the Qt install at FI_QT_INCLUDE_DIR, so they depend
    // on which modules that install holds.
    QTest::newRow("core class") << "QString"
                                << "QtCore";
    QTest::newRow("sql class") << "QSqlQuery"
                               << "QtSql";
    QTest::newRow("widget class") << "QDialog"
                                  << "QtWidgets";
    QTest::newRow("gui class") << "QColor"
                               << "QtGui";
    QTest::newRow("print class") << "QPrinter"
                                 << "QtPrintSupport";
    // "QtGui" is found as the module header file QtGui/QtGui, not by the "Qt.../" path rule.
    QTest::newRow("module header") << "QtGui"
                                   << "QtGui";
    QTest::newRow("module path") << "QtWidgets/QLabel"
                                 << "QtWidgets";
    QTest::newRow("standard header") << "memory"
                                     << "";
    QTest::newRow("system header") << "sys/stat.h"
                                   << "";
}

void TestStructure::qtModules() {
    QFETCH(QString, target);
    QFETCH(QString, module);
    // An empty root is enough, because QtModuleOf reads only the Qt include folder.
    QCOMPARE(TStructureCheck(QString(), QStringLiteral(FI_QT_INCLUDE_DIR)).QtModuleOf(target), module);
}

// Only files are read, so no GUI application object is needed.
QTEST_GUILESS_MAIN(TestStructure)
#include "tst_structure.moc"
