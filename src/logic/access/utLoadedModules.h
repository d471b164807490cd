#pragma once
// The modules loaded into the running process: the program itself and every
// shared library mapped into it, with the version of each where it can be
// read.  The About box lists them on its File Versions page.
//
//   bool ok = false;
//   const QList<TVhLoadedModule> modules = LoadedModules(&ok);
//
// Versions: the program's own version record (VhFileVersionInfo.h) when the
// file has one; for a few libraries whose release the process can ask them
// for (the C library and its loader, SQLite, libsodium, Qt) that release;
// otherwise the version in the library's file name (libfoo.so.1.2.3 gives
// 1.2.3); otherwise empty.

#include <QList>
#include <QString>

struct TVhLoadedModule {
    QString Name;     // the file name
    QString Version;  // empty when it cannot be read
    QString FullPath; // the file's path
};

// The modules of this process in the order the process maps them.  `ok` is
// set false (and the list is empty) when the process's map cannot be read.
QList<TVhLoadedModule> LoadedModules(bool* ok = nullptr);

// The same from the text of a process map (/proc/<pid>/maps format):
// one entry per distinct file that is a shared library or `programPath`.
QList<TVhLoadedModule> ParseProcessMaps(const QString& maps, const QString& programPath);

// The version of one module file (see above); empty when unknown.
QString ModuleFileVersion(const QString& path);
// The version in a shared library's file name: the text after ".so." when
// it consists of numbers separated by dots; empty otherwise.
QString SharedLibraryNameVersion(const QString& fileName);
