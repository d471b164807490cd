#pragma once
// The program connection registry.
//
// The configuration file names one database: the one holding the registry
// table ConnectLib, with one row per program name (FI, CFG, MNI, ...).  Every
// connection of the program is identified by such a name and gets its
// connection string, help folder and log folder from that row; a row with
// UseInitial set says "use the configuration file's own values instead".
//
// Nothing is cached: every look-up opens its own connection and reads the
// registry again, so a changed row takes effect at the next connect.
//
// A look-up waits at most kVhRegistryLockTimeoutMs for a lock another
// program holds on the registry (a SQLite file under a write transaction, a
// locked ConnectLib table); then it raises EDatabaseError with a message
// that names the registry (the database file on SQLite) and says that
// another program holds it.  The messages of the look-ups name the
// configuration file and key the registry's connection string comes from,
// never the string's values.  A registry value longer than
// kVhMaxConnectionStringLength is refused.

#include "config/VarnholtCfg.h"

#include <QString>
#include <QStringList>

class TVhConnection;

// The lock wait of a registry look-up, in milliseconds.
inline constexpr int kVhRegistryLockTimeoutMs = 5000;

class TVhCustomConfigInfo : public TVarnholtIni {
    Q_OBJECT
    // Kept for stored definitions only: always false at run time, writing it
    // has no effect.
    Q_PROPERTY(bool SkipLookups READ SkipLookups WRITE SetSkipLookups)

public:
    using TVarnholtIni::TVarnholtIni;

    // The connection string for a program name (with ConnectionStringOverlay
    // laid over it), or empty.  Empty without touching the server when the
    // configuration's connection string or the program name is empty.
    virtual QString GetConnectString(const QString& AProgramID);
    // The help folder for a program name, or empty.
    virtual QString GetHelpPath(const QString& AProgramID);
    // The log folder for a program name, or empty.
    virtual QString GetLogPath(const QString& AProgramID);
    // Fills `APrograms` with every program name of the registry, sorted.
    virtual void GetProgramList(QStringList& APrograms) = 0;

    bool SkipLookups() const { return false; }
    void SetSkipLookups(bool) {}

protected:
    // One value of a program's registry row: `AColumn` of the row, or
    // `ADefault` when the row says UseInitial; empty when there is no row.
    virtual QString LookupProgramValue(const QString& AProgramID, const QString& AColumn,
                                       const QString& ADefault) = 0;
};

class TVhConfigInfo : public TVhCustomConfigInfo {
    Q_OBJECT
    Q_PROPERTY(QString Version READ Version)

public:
    using TVhCustomConfigInfo::TVhCustomConfigInfo;

    QString Version() const { return QStringLiteral("2.1"); }
    void GetProgramList(QStringList& APrograms) override;

protected:
    // Reads the row on a new connection of its own (lock wait
    // kVhRegistryLockTimeoutMs), without waiting for rows other sessions are
    // changing.  `AColumn` is one of the registry's own column names.  Errors
    // of the database propagate, with the source of the registry's
    // connection string.
    QString LookupProgramValue(const QString& AProgramID, const QString& AColumn,
                               const QString& ADefault) override;

private:
    // Runs `read` on a new connection to the registry; turns its errors into
    // the messages described above.
    template <typename TRead> auto ReadRegistry(TRead read);
};
