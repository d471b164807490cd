#pragma once
// Round trips to a PostgreSQL server, counted in the server's log.
//
//   TRoundTrips trips(logFile, connection);   // logFile: the server's log (pg_ctl -l)
//   if (trips.Active()) {
//       trips.Start();
//       for (int i = 0; i < n; ++i) work();
//       std::printf("%.2f round trips each\n", trips.Count() / double(n));
//   }
//
// The connection's session logs every statement it is sent (log_statement =
// all, set for that session only; the user must be a superuser) and the
// count is the number of statements of its server process (log_line_prefix
// with %p, as the default) written to the log since Start: each is one round
// trip, since the Qt driver sends every statement (PREPARE, EXECUTE,
// DEALLOCATE included) on its own and waits for its answer.  Inactive when
// no log file is given or the connection is not to PostgreSQL.

#include "db/VhBackend.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QString>

class TRoundTrips {
public:
    TRoundTrips(const QString& logFile, TVhConnection& connection) : FLog(logFile) {
        if (FLog.isEmpty() || connection.Backend() != TVhBackend::PostgreSQL)
            return;
        QSqlQuery q(connection.Database());
        if (!q.exec(QStringLiteral("SET log_statement = 'all'")) ||
            !q.exec(QStringLiteral("SELECT pg_backend_pid()")) || !q.next())
            return;
        FLine =
            QRegularExpression(QStringLiteral("\\b%1\\]? LOG:  (statement|execute)").arg(q.value(0).toInt()));
        FActive = true;
    }
    bool Active() const { return FActive; }
    void Start() { FOffset = QFile(FLog).size(); }
    // Statements of the session logged since Start.
    int Count() const {
        QFile f(FLog);
        if (!f.open(QIODevice::ReadOnly) || !f.seek(FOffset))
            return -1;
        int n = 0;
        while (!f.atEnd())
            if (FLine.match(QString::fromUtf8(f.readLine())).hasMatch())
                ++n;
        return n;
    }

private:
    QString FLog;
    QRegularExpression FLine;
    qint64 FOffset = 0;
    bool FActive = false;
};
