/*
 * Keeps a connection's transaction open from construction until Commit or Rollback; FActive makes
 * any later Rollback, including the destructor's, do nothing.
 */
#include "db/VhTransaction.h"

#include "db/VhBackend.h"

TVhTransaction::TVhTransaction(TVhConnection& connection) : FConnection(connection) {
    FConnection.BeginTransaction();
    FActive = true;
}

TVhTransaction::~TVhTransaction() {
    Rollback();
}

void TVhTransaction::Commit() {
    FConnection.Commit();
    // Cleared only after Commit returns, so a failed commit is still rolled back by the
    // destructor.
    FActive = false;
}

void TVhTransaction::Rollback() noexcept {
    if (!FActive)
        return;
    FActive = false;
    try {
        FConnection.Rollback();
    } catch (...) {
        // Nothing was written that could stay.
    }
}
