#pragma once
// The base of the FI data module's tests (tst_dmfi, tst_dmfirules): an office
// and a mobile workspace with the module made in each, scripted prompts, a
// fixed clock (10 March 2024, noon) and the short date format M/d/yyyy.
// Before each test the log is emptied; after it nothing pending is left and
// no question went unanswered.

#include "core/utClock.h"
#include "core/utDateFormat.h"
#include "core/utScriptedPrompts.h"
#include "db/VhMSAccess.h"
#include "logic/fi/tsFIFixture.h"

#include <QObject>
#include <QtTest>

class TDmFITest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        FI_REQUIRE_TEST_BACKEND();
        SetShortDateFormat(QStringLiteral("M/d/yyyy"));
        clock = std::make_unique<TFixedClock>(QDateTime(QDate(2024, 3, 10), QTime(12, 0, 0)));
        officeFx = std::make_unique<TFIFixture>(false);
        mobileFx = std::make_unique<TFIFixture>(true);
        officeFx->fi().StartPendingEvents(kUser, kUserKey);
    }
    void cleanupTestCase() {
        mobileFx.reset();
        officeFx.reset();
        clock.reset();
        SetShortDateFormat(QString());
    }
    void init() {
        prompts = std::make_unique<TScriptedPrompts>();
        clock->SetNow(QDateTime(QDate(2024, 3, 10), QTime(12, 0, 0)));
        for (TFIFixture* f : {officeFx.get(), mobileFx.get()})
            f->raw->Exec(QStringLiteral("DELETE FROM FI_LOG"));
    }
    void cleanup() {
        // Nothing a test leaves pending reaches the next one.
        for (TFIFixture* f : {officeFx.get(), mobileFx.get()})
            for (TVhCustomDataSet* ds : {static_cast<TVhCustomDataSet*>(f->fi().tblFI),
                                         static_cast<TVhCustomDataSet*>(f->fi().tblFiPer),
                                         static_cast<TVhCustomDataSet*>(f->fi().tblFICom)})
                if (ds->Active())
                    ds->Cancel();
        QCOMPARE(prompts->Unanswered(), 0);
        prompts.reset();
    }

protected:
    TFIFixture& Fx(bool mobile) { return mobile ? *mobileFx : *officeFx; }

    std::unique_ptr<TFIFixture> officeFx;
    std::unique_ptr<TFIFixture> mobileFx;
    std::unique_ptr<TScriptedPrompts> prompts;
    std::unique_ptr<TFixedClock> clock;
};
