/*
 * Checks a source tree against its include rules. ReadTree reads every .h and .cpp under one
 * folder in sorted path order, and ReadIncludes turns each #include line into a TIncludeLine.
 * Check passes the lines of src/ and tools/ to CheckWidgetIncludes, and the lines of src/ alone to
 * CheckLayersAndCycles. CheckLayersAndCycles builds a graph of folders from the quoted includes
 * and reports cycles in it with Tarjan's algorithm. Because the files are sorted, the faults, the
 * includes kept as evidence and the cycle that is reported come out the same on every run.
 */
#include "tsStructureCheck.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <algorithm>
#include <functional>

namespace {

// The folder of a source file under src/ ("src/logic/fi/dmFI.cpp" -> "logic/fi").
QString FolderOf(const QString& file) {
    // QFileInfo::path keeps the folder part with forward slashes. A file directly in src/ gives
    // "src", which has no "src/" prefix and so is no layer.
    QString folder = QFileInfo(file).path();
    if (folder.startsWith(QLatin1String("src/")))
        folder = folder.mid(4);
    return folder;
}

// The layer is the first path part, e.g. "logic/fi" -> "logic". A folder with no slash, such as
// "db", is its own layer.
QString LayerOf(const QString& folder) {
    return folder.section(QLatin1Char('/'), 0, 0);
}

// The folder a quoted include names ("logic/fi/dmFI.h" -> "logic/fi"), or
// empty for an include without a folder (a file beside the includer, or a
// generated header).
QString IncludedFolder(const QString& target) {
    // Only the last slash counts, so "ui/a/faA.h" -> "ui/a", while "QString" or "dmFI.h" give an
    // empty folder and take no part in the layer and cycle checks.
    const int slash = target.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : target.left(slash);
}

} // namespace

TStructureCheck::TStructureCheck(const QString& root, const QString& qtIncludeDir)
    : FRoot(QDir(root).absolutePath()), FQtIncludeDir(qtIncludeDir) {}

// The position in this list is the layer's rank: CheckLayersAndCycles compares indexOf values, and
// -1 means no layer.
const QStringList& TStructureCheck::Layers() {
    static const QStringList layers{"core", "config", "db", "logic", "widgets", "ui", "app"};
    return layers;
}

const QStringList& TStructureCheck::WidgetModules() {
    static const QStringList modules{"QtGui",        "QtWidgets",       "QtPrintSupport", "QtPdf",
                                     "QtPdfWidgets", "QtOpenGLWidgets", "QtCharts",       "QtSvgWidgets"};
    return modules;
}

bool TStructureCheck::IsUserInterfaceUnit(const QString& fileName) {
    // Only the bare file name is tested, and the prefix must be followed by an upper-case letter:
    // "uiEdit.h" matches, "ui.h" and "fmview.cpp" do not.
    static const QRegularExpression pattern(QStringLiteral("^(fm|fa|ui)[A-Z]"));
    return pattern.match(QFileInfo(fileName).fileName()).hasMatch();
}

QList<TIncludeLine> TStructureCheck::ReadIncludes(const QString& path, const QString& relativeName) {
    // Group 1 is the opening bracket, which decides Angle, and group 2 is the target up to the
    // first closing mark. Spaces around '#' and 'include' are allowed.
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])"));
    QList<TIncludeLine> result;
    QFile file(path);
    // A file that cannot be opened yields no include lines at all.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return result;
    QTextStream in(&file);
    int line = 0;
    while (!in.atEnd()) {
        const QString text = in.readLine();
        ++line;
        const QRegularExpressionMatch m = pattern.match(text);
        if (m.hasMatch())
            result.append({relativeName, line, m.captured(2).trimmed(), m.captured(1) == QLatin1String("<")});
    }
    return result;
}

QString TStructureCheck::QtModuleOf(const QString& target) const {
    // A path form such as "QtWidgets/QLabel" takes its module from the first part without looking
    // at the disk.
    if (target.startsWith(QLatin1String("Qt")) && target.contains(QLatin1Char('/')))
        return target.section(QLatin1Char('/'), 0, 0);
    // Non-Qt names, such as "memory" or "sys/stat.h", and paths that do not start with "Qt" are
    // not Qt headers.
    if (!target.startsWith(QLatin1Char('Q')) || target.contains(QLatin1Char('/')))
        return QString();
    // A class header (<QWidget>) or a module header (<QtWidgets>): the Qt
    // module folder that holds a file of that name.  Qt Core and Qt SQL first,
    // so a name both hold counts as theirs.
    static const QStringList plainModules{"QtCore", "QtSql", "QtTest", "QtConcurrent", "QtNetwork", "QtXml"};
    for (const QString& module : plainModules)
        if (QFileInfo::exists(FQtIncludeDir + QLatin1Char('/') + module + QLatin1Char('/') + target))
            return module;
    // Searched only after the plain modules, so a header that QtCore also holds, for example,
    // counts as QtCore and is allowed.
    for (const QString& module : WidgetModules())
        if (QFileInfo::exists(FQtIncludeDir + QLatin1Char('/') + module + QLatin1Char('/') + target))
            return module;
    return QString();
}

QList<TIncludeLine> TStructureCheck::ReadTree(const QString& folder) const {
    QList<TIncludeLine> result;
    const QString base = FRoot + QLatin1Char('/') + folder;
    // A missing folder (for example a tree without tools/) gives no lines rather than an error.
    if (!QFileInfo(base).isDir())
        return result;
    QStringList files;
    QDirIterator it(base, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // The sort fixes the order of the lines, which the first-include-per-edge rule and the cycle
    // evidence rely on.
    std::sort(files.begin(), files.end());
    const QDir root(FRoot);
    for (const QString& path : files)
        result += ReadIncludes(path, root.relativeFilePath(path));
    return result;
}

QStringList TStructureCheck::CheckWidgetIncludes(const QList<TIncludeLine>& includes) const {
    QStringList faults;
    for (const TIncludeLine& inc : includes) {
        // Quoted includes are never Qt headers here, and form, frame and widget units may include
        // any module.
        if (!inc.Angle || IsUserInterfaceUnit(inc.File))
            continue;
        const QString module = QtModuleOf(inc.Target);
        if (WidgetModules().contains(module))
            faults << QStringLiteral("%1:%2: the logic unit includes <%3> of %4 (only forms, frames and "
                                     "widget units, fm*/fa*/ui*, may)")
                          .arg(inc.File)
                          .arg(inc.Line)
                          .arg(inc.Target, module);
    }
    return faults;
}

QStringList TStructureCheck::CheckLayersAndCycles(const QList<TIncludeLine>& includes) const {
    QStringList faults;
    // Folder graph: for each edge the first include that makes it.
    QMap<QString, QMap<QString, TIncludeLine>> edges;
    QSet<QString> folders;
    for (const TIncludeLine& inc : includes) {
        // Lines from tools/ are not layered, and only src/ folders count.
        if (!inc.File.startsWith(QLatin1String("src/")))
            continue;
        const QString from = FolderOf(inc.File);
        folders.insert(from);
        const int fromLayer = Layers().indexOf(LayerOf(from));
        // The message has no line number, so each include of such a file gives the same text.
        // Check's removeDuplicates then leaves one fault per file.
        if (fromLayer < 0) {
            faults << QStringLiteral("%1: the folder src/%2 belongs to no layer (%3)")
                          .arg(inc.File, from, Layers().join(QStringLiteral(", ")));
            continue;
        }
        // Angle includes are checked for their layer origin only, never as graph edges.
        if (inc.Angle)
            continue;
        const QString to = IncludedFolder(inc.Target);
        if (to.isEmpty() || to == from)
            continue;
        const int toLayer = Layers().indexOf(LayerOf(to));
        if (toLayer < 0)
            continue; // not a folder of src/ (a test or tool header)
        // A higher-layer edge is still added to the graph below, so it can also appear in a cycle.
        // The three-folder test expects both faults.
        if (toLayer > fromLayer)
            faults << QStringLiteral("%1:%2: src/%3 (layer %4) includes %5 of the higher layer %6")
                          .arg(inc.File)
                          .arg(inc.Line)
                          .arg(from, LayerOf(from), inc.Target, LayerOf(to));
        if (!edges[from].contains(to))
            edges[from].insert(to, inc);
    }

    // Cycles: the strongly connected components of the folder graph (Tarjan).
    QMap<QString, int> index, low;
    QSet<QString> onStack;
    QStringList stack;
    int next = 0;
    QList<QStringList> components;
    // Recursive Tarjan: index is the visit order and low is the lowest index reachable through the
    // stack. A folder whose low equals its index is the root of a component. Only components with
    // more than one folder are kept, and self-edges cannot occur because includes within the same
    // folder were skipped.
    std::function<void(const QString&)> visit = [&](const QString& v) {
        index[v] = low[v] = next++;
        stack << v;
        onStack.insert(v);
        for (auto it = edges[v].cbegin(); it != edges[v].cend(); ++it) {
            const QString& w = it.key();
            if (!index.contains(w)) {
                visit(w);
                low[v] = std::min(low[v], low[w]);
            } else if (onStack.contains(w)) {
                low[v] = std::min(low[v], index[w]);
            }
        }
        if (low[v] == index[v]) {
            QStringList component;
            QString w;
            do {
                w = stack.takeLast();
                onStack.remove(w);
                component << w;
            } while (w != v);
            if (component.size() > 1)
                components << component;
        }
    };
    // Folders that are only ever included (and include nothing) are added as nodes. Sorting fixes
    // which folder starts each depth-first search.
    QStringList nodes(folders.cbegin(), folders.cend());
    for (auto it = edges.cbegin(); it != edges.cend(); ++it)
        for (auto jt = it->cbegin(); jt != it->cend(); ++jt)
            if (!nodes.contains(jt.key()))
                nodes << jt.key();
    std::sort(nodes.begin(), nodes.end());
    for (const QString& v : nodes)
        if (!index.contains(v))
            visit(v);

    // After sorting, the component's alphabetically first folder is the start. A breadth-first
    // search restricted to the component stops at the first edge back to start, so the reported
    // cycle is a shortest one through start. The search always finds that edge, because every
    // folder in a strongly connected component reaches start.
    for (QStringList component : components) {
        std::sort(component.begin(), component.end());
        // One cycle through the component's first folder, found breadth first.
        const QString start = component.first();
        QMap<QString, QString> parent;
        QStringList queue{start};
        QString last;
        while (!queue.isEmpty() && last.isEmpty()) {
            const QString v = queue.takeFirst();
            for (auto it = edges[v].cbegin(); it != edges[v].cend(); ++it) {
                if (!component.contains(it.key()))
                    continue;
                if (it.key() == start) {
                    last = v;
                    break;
                }
                if (!parent.contains(it.key())) {
                    parent.insert(it.key(), v);
                    queue << it.key();
                }
            }
        }
        QStringList path{start};
        // The path is rebuilt backwards from the folder before start through parent links,
        // inserting each at position 1. For logic/access -> logic/fi, last is logic/fi and path
        // becomes [logic/access, logic/fi].
        for (QString v = last; v != start; v = parent.value(v))
            path.insert(1, v);
        QStringList evidence;
        for (int i = 0; i < path.size(); ++i) {
            // The modulo wraps the last folder back to start, so each step of the cycle, including
            // the closing one, cites the first include that makes that edge.
            const TIncludeLine& inc = edges[path[i]][path[(i + 1) % path.size()]];
            evidence << QStringLiteral("%1:%2 includes %3").arg(inc.File).arg(inc.Line).arg(inc.Target);
        }
        faults << QStringLiteral("include cycle between folders: %1 -> %2 (%3)")
                      .arg(path.join(QStringLiteral(" -> ")), start, evidence.join(QStringLiteral("; ")));
    }
    return faults;
}

QStringList TStructureCheck::Check() const {
    const QList<TIncludeLine> sources = ReadTree(QStringLiteral("src"));
    QStringList faults =
        CheckWidgetIncludes(sources) + CheckWidgetIncludes(ReadTree(QStringLiteral("tools")));
    faults += CheckLayersAndCycles(sources);
    // The sort puts "include cycle ..." before "src/..." and "tools/...", which is the order the
    // planted-fault test expects.
    std::sort(faults.begin(), faults.end());
    faults.removeDuplicates();
    return faults;
}
