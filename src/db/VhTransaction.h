#pragma once
// The one transaction guard of the program.
//
// TVhTransaction starts the write transaction of the connection's dialect
// (SQLite: BEGIN IMMEDIATE, which takes the write lock at once, so a
// transaction that reads before it writes waits for another writer instead of
// failing; elsewhere the driver's transaction) and ends it exactly once: by
// Commit, or by a rollback on every other exit - an early Rollback, an
// exception, a return.  Not copyable.
//
//     TVhTransaction t(connection);
//     connection.Exec(...);
//     t.Commit();

class TVhConnection;

class TVhTransaction {
public:
    // Starts the transaction; raises EDatabaseError when it cannot.
    explicit TVhTransaction(TVhConnection& connection);
    // Rolls back unless committed or rolled back.  Never raises.
    ~TVhTransaction();
    TVhTransaction(const TVhTransaction&) = delete;
    TVhTransaction& operator=(const TVhTransaction&) = delete;

    // Commits; raises EDatabaseError when the commit fails (the destructor
    // then rolls back what is left).
    void Commit();
    // Rolls back now (nothing when the transaction has ended).  Never raises.
    void Rollback() noexcept;
    // The transaction is still open.
    bool Active() const { return FActive; }

private:
    TVhConnection& FConnection;
    bool FActive = false;
};
