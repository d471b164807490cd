#pragma once
// The parts of saving one FI report as a unit (TdtmFI::SaveReport).
//
// A report's rows - the report (FI), its persons (FI_PER) and its comment
// (FI_COM) - are written in one transaction.  Two things make that work with
// the data sets:
//
// TFIRowQuery is the query of tblFI, tblFiPer and tblFICom: a TVhMSQuery
// whose posts and deletes, while a save holds its locks, keep the lock of the
// row they wrote until the transaction has ended (a post outside a save gives
// the lock back at once, as every data set does).  While it still holds such
// a lock, Edit on that row enters edit mode under it without taking it again.
//
// TFIRowsBefore remembers what the data sets held before a save - the state,
// the current record and the values of a pending edit or insert - and, after
// a rollback, puts every one of them back: an edit that was posted is edited
// again (the row read again from the database, under its lock) with the
// user's values, an insert that was posted is inserted again with its
// values, and a data set that was only browsed is read again.

#include "db/VhMSAccess.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class TFIRowQuery : public TVhMSQuery {
    Q_OBJECT

public:
    explicit TFIRowQuery(QObject* owner = nullptr);

    // While set, a post or delete keeps the lock of the row it wrote.
    void HoldLocks(bool hold);
    // A post or delete succeeded since HoldLocks(true).
    bool Written() const { return FWritten; }
    // The lock of a row this data set posted or deleted is still held.
    bool HoldsWrittenLock() const { return !FHeldKey.isEmpty(); }
    // Gives that lock back (nothing when none is held).  Never raises.
    void ReleaseWrittenLock() noexcept;

    void Edit() override;
    void Post() override;
    void Delete() override;
    void Close() override;

private:
    QString CurrentKey() const;

    bool FHold = false;
    bool FWritten = false;
    QString FHeldKey; // UNIQUEKEY of the row whose lock a post or delete kept
};

class TFIRowsBefore {
public:
    // Takes the state of each data set now.
    explicit TFIRowsBefore(const QList<TFIRowQuery*>& sets);
    // After the rollback of a save: every data set as it was taken, and no
    // lock kept by a post or delete but those of the edits put back.  Steps
    // that fail (the database is gone) are left out.  Never raises.
    void Restore() noexcept;

private:
    struct TSet {
        TFIRowQuery* query = nullptr;
        TVhDataSetState state = TVhDataSetState::Inactive;
        QString key;                            // UNIQUEKEY of the current record
        QList<QPair<QString, QVariant>> values; // the written fields of an edit or insert
    };
    static void RestoreSet(const TSet& set);
    static void PutValues(TFIRowQuery& query, const QList<QPair<QString, QVariant>>& values);

    QList<TSet> FSets;
};
