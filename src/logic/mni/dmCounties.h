#pragma once
// The county list of the configuration database: TdtmCounties.
//
// The county drop-down of the FI location lists the counties of the state
// entered; when no state is entered, those of the primary agency's state.
// The program has one instance, ctx.dtmCounties.
//
//   dbCfg            program name "CFG"
//   qryCfgCounties   "SELECT * FROM CfgStateCounty ORDER BY County, State"
//                    (County, State); narrowed by its client-side filter
//
// After creation the list is empty (filter "2 = 1").  The state goes into the
// filter as a quoted text of the filter language, so a quote typed into the
// state cannot change the condition.

#include <QObject>
#include <QString>

class TFIContext;
class TVhConfigInfo;
class TVhField;
class TVhMSQuery;
class TVhSQLDatabase;

class TdtmCounties : public QObject {
    Q_OBJECT

public:
    // Opens the (empty) county list.  Database errors reach the caller.
    explicit TdtmCounties(TFIContext& ctx, QObject* owner = nullptr);
    ~TdtmCounties() override;

    TFIContext& Context() const { return FContext; }

    // Narrows the list to one state (as given, not trimmed); a blank state
    // means the primary agency's state (a two-letter ORG_STATE as it is,
    // another value translated from its description through CfgState).
    // Without a primary agency every county is listed.  The filter stays on.
    void FilterByState(const QString& State);
    // Every county listed.
    void ClearFilter();
    // Leaving the State entry: narrows the list to the state; when the data
    // set of CountyField is being edited or inserted and CountyText is not a
    // County of that state (exact, case-sensitive), clears CountyField; then
    // lists every county again.  The overload without text takes the field's
    // own value as the text the drop-down shows.
    void ChangeState(const QString& State, TVhField* CountyField, const QString& CountyText);
    void ChangeState(const QString& State, TVhField* CountyField);

    // The counties the list shows now, in order.
    QStringList ListedCounties() const;

    TVhConfigInfo* VhConfigInfo = nullptr;
    TVhSQLDatabase* dbCfg = nullptr;
    TVhMSQuery* qryCfgCounties = nullptr;

private:
    TFIContext& FContext;
};
