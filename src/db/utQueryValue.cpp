/*
 * Builds a temporary read-only query on the given connection, binds the values to its parameters
 * by position, and returns the first field of the first row; the unique_ptr frees the query on
 * every exit.
 */
#include "db/utQueryValue.h"

#include "db/VhMSAccess.h"
#include "db/VhSQLDatabase.h"

#include <memory>

QVariant OneValueQuery(TVhSQLDatabase& connection, const QString& sql, const QVariantList& values) {
    auto query = std::make_unique<TVhMSQuery>();
    query->setObjectName(QStringLiteral("qryOneValue"));
    query->SetConnection(&connection);
    query->SetReadOnly(true);
    query->SetRecordLocksMake(false);
    query->SetSQLText(sql);
    TVhParams& params = query->Params();
    // More values than parameters is an error; fewer are accepted, and the later parameters are
    // not set here.
    if (values.size() > params.Count())
        throw EDatabaseError(QStringLiteral("%1: %2 values for %3 parameters.")
                                 .arg(query->Name())
                                 .arg(values.size())
                                 .arg(params.Count()));
    for (int i = 0; i < values.size(); ++i)
        params.Items(i).SetValue(values.at(i));
    query->Open();
    QVariant result;
    if (!query->IsEmpty() && query->FieldCount() > 0)
        result = query->Fields(0)->Value();
    query->Close();
    return result;
}
