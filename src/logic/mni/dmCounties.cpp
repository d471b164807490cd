/*
 * Keeps one client-side filtered list of the configuration database's counties, narrowed to a
 * state. The constructor wires the configuration, the "CFG" connection and the read-only query,
 * and opens the query behind a filter that matches no row. FilterByState and ClearFilter only
 * switch and rewrite that filter on the already open query and never reopen it. ChangeState
 * narrows, checks the county text against the narrowed rows through ListedCounties, then clears
 * the filter, so the check must run between those two steps.
 */
#include "logic/mni/dmCounties.h"

#include "core/utFilterExpr.h"
#include "db/VhConfigInfo.h"
#include "db/VhMSAccess.h"
#include "db/VhSQLDatabase.h"
#include "db/utQueryValue.h"
#include "logic/context/utFIContext.h"

#include <QStringList>

TdtmCounties::TdtmCounties(TFIContext& ctx, QObject* owner) : QObject(owner), FContext(ctx) {
    setObjectName(QStringLiteral("dtmCounties"));
    VhConfigInfo = new TVhConfigInfo(this, ctx.ProgramPath());
    VhConfigInfo->setObjectName(QStringLiteral("VhConfigInfo"));
    dbCfg = new TVhSQLDatabase(this);
    dbCfg->setObjectName(QStringLiteral("dbCfg"));
    dbCfg->Options().Provider = QStringLiteral("SQLOLEDB.1");
    dbCfg->SetVhConfigInfo(VhConfigInfo);
    dbCfg->SetProgramName(QStringLiteral("CFG"));
    qryCfgCounties = new TVhMSQuery(this);
    qryCfgCounties->setObjectName(QStringLiteral("qryCfgCounties"));
    qryCfgCounties->SetConnection(dbCfg);
    qryCfgCounties->SetSQLText(QStringLiteral("SELECT * FROM CfgStateCounty ORDER BY County, State"));
    qryCfgCounties->SetReadOnly(true);
    qryCfgCounties->SetRecordLocksMake(false);

    // "2 = 1" is never true, so the query opens with no visible row until FilterByState narrows
    // it.
    qryCfgCounties->SetFilter(QStringLiteral("2 = 1"));
    qryCfgCounties->SetFiltered(true);
    if (!qryCfgCounties->Active())
        qryCfgCounties->Open();
}

TdtmCounties::~TdtmCounties() = default;

void TdtmCounties::FilterByState(const QString& State) {
    // The filter is switched off before its text changes and switched back on afterwards, so the
    // new text takes effect.
    qryCfgCounties->SetFiltered(false);
    QString filter;
    if (!State.trimmed().isEmpty()) {
        filter = QStringLiteral("State = ") + FilterQuote(State);
    } else {
        // A blank state falls back to the primary agency: a two-letter ORG_STATE is taken as it
        // is, and any other value is looked up by description in CfgState, giving '' when no row
        // matches.
        const QVariant primaryState = OneValueQuery(
            *dbCfg, QStringLiteral("SELECT CASE          WHEN Len(Agency.ORG_STATE) = 2          THEN "
                                   "Agency.ORG_STATE        ELSE IsNull(State.Code, '')        END AS State\n"
                                   "FROM CFGAGNCY Agency\n"
                                   "LEFT JOIN CfgState State   ON Agency.Org_State = State.Descript\n"
                                   "WHERE [Primary] = 1"));
        // A null result, meaning no primary agency row, leaves the filter text empty.
        if (!primaryState.isNull())
            filter = QStringLiteral("State = ") + FilterQuote(primaryState.toString());
    }
    qryCfgCounties->SetFilter(filter);
    qryCfgCounties->SetFiltered(true);
}

void TdtmCounties::ClearFilter() {
    qryCfgCounties->SetFiltered(false);
}

void TdtmCounties::ChangeState(const QString& State, TVhField* CountyField, const QString& CountyText) {
    FilterByState(State);
    if (CountyField) {
        TVhCustomDataSet* dataSet = CountyField->DataSet();
        // Only a data set in Edit or Insert has its county cleared; a missing data set counts as
        // not editing.
        const bool editing = dataSet && (dataSet->State() == TVhDataSetState::Edit ||
                                         dataSet->State() == TVhDataSetState::Insert);
        // The county list is read while the state filter is still on, before ClearFilter below.
        if (editing && !ListedCounties().contains(CountyText))
            CountyField->Clear();
    }
    ClearFilter();
}

void TdtmCounties::ChangeState(const QString& State, TVhField* CountyField) {
    // A null field passes an empty text, and the call above then only narrows and clears the
    // filter.
    ChangeState(State, CountyField, CountyField ? CountyField->AsString() : QString());
}

QStringList TdtmCounties::ListedCounties() const {
    QStringList out;
    // A closed query gives an empty list, not an error.
    if (!qryCfgCounties->Active())
        return out;
    const TVhField& county = qryCfgCounties->FieldByName(QStringLiteral("County"));
    for (int row = 0; row < qryCfgCounties->RecordCount(); ++row)
        out << qryCfgCounties->ValueAt(row, county.Index()).toString();
    return out;
}
