// The program-wide context on a demo workspace: the data modules are made in
// their order, each once, and freed in the reverse order; a failing module
// stops the ones after it; the MNI module follows every sign-in.
#include "app/utStartup.h"
#include "core/utErrors.h"
#include "core/utScriptedPrompts.h"
#include "db/VhMSAccess.h"
#include "logic/access/dmAccess.h"
#include "logic/access/dmMastCfg.h"
#include "logic/context/utFIContext.h"
#include "logic/fi/dmFI.h"
#include "logic/mni/dmCounties.h"
#include "logic/mni/dmMNI.h"
#include "support/tsWorkspace.h"

#include <QtTest>

// Each slot builds its own TFIContext on the one demo workspace made in initTestCase, so modules
// made in one slot never carry over to the next.
class TestFIContext : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void modulesAreMadeInOrderAndFreedInReverse();
    void eachModuleIsMadeOnce();
    void aFailingModuleStopsTheOnesAfterIt();
    void mniModuleNeedsTheAccessModule();
    void mniModuleFollowsEverySignIn_data();
    void mniModuleFollowsEverySignIn();
    void mniPersonQuery();

private:
    std::unique_ptr<TTestWorkspace> ws;
    std::unique_ptr<TScriptedPrompts> prompts;
};

void TestFIContext::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    prompts = std::make_unique<TScriptedPrompts>();
    ws = std::make_unique<TTestWorkspace>(TTestWorkspaceOptions{.demo = true});
}

// Frees in the reverse of the order initTestCase made them: the workspace first, then the scripted
// prompts.
void TestFIContext::cleanupTestCase() {
    ws.reset();
    prompts.reset();
}

void TestFIContext::modulesAreMadeInOrderAndFreedInReverse() {
    QStringList freed;
    {
        // The context lives in this inner block so it is destroyed before the comparison below;
        // the freed list and the lambdas that fill it outlive it.
        TFIContext ctx(ws->ProgramPath());
        QCOMPARE(ctx.ProgramPath(), ws->ProgramPath());
        CreateDataModules(ctx);
        QVERIFY(ctx.dtmMastCfg && ctx.dtmAccess && ctx.dtmMNI && ctx.dtmCounties && ctx.dtmFI);
        // The FI module opened its log handle (office workstation).
        QVERIFY(ctx.dtmFI->tblFI_Log->Active());
        QCOMPARE(&ctx.dtmFI->Context(), &ctx);
        // Each module adds its class name as it is destroyed, so freed ends up in destruction
        // order.
        for (QObject* m : std::initializer_list<QObject*>{ctx.dtmMastCfg, ctx.dtmAccess, ctx.dtmMNI,
                                                          ctx.dtmCounties, ctx.dtmFI}) {
            const QString name = QString::fromLatin1(m->metaObject()->className());
            QObject::connect(m, &QObject::destroyed, [&freed, name] { freed << name; });
        }
    }
    // Exactly the reverse of the order the modules are made: MastCfg, Access, MNI, Counties, FI.
    QCOMPARE(freed, (QStringList{"TdtmFI", "TdtmCounties", "TdtmMNI", "TdtmAccess", "TdtmMastCfg"}));
}

void TestFIContext::eachModuleIsMadeOnce() {
    TFIContext ctx(ws->ProgramPath());
    ctx.Create(ctx.dtmMastCfg);
    ctx.Create(ctx.dtmAccess);
    // MastCfg and Access are made by hand first because MNI needs Access; the count taken before
    // MNI exists shows that making MNI adds exactly one after-login handler.
    const int handlers = ctx.dtmAccess->AfterLoginEventCount();
    ctx.Create(ctx.dtmMNI);
    QCOMPARE(ctx.dtmAccess->AfterLoginEventCount(), handlers + 1);
    TdtmAccess* access = ctx.dtmAccess;
    TdtmMNI* mni = ctx.dtmMNI;
    // A second full creation keeps the modules already made, with the same pointers, and adds no
    // second handler, while the FI module still missing is made.
    CreateDataModules(ctx);
    QCOMPARE(ctx.dtmAccess, access);
    QCOMPARE(ctx.dtmMNI, mni);
    QCOMPARE(ctx.dtmAccess->AfterLoginEventCount(), handlers + 1);
    QVERIFY(ctx.dtmFI);
}

void TestFIContext::aFailingModuleStopsTheOnesAfterIt() {
    // No configuration file: the first module fails, nothing is made.
    TFIContext ctx(QStringLiteral("/nonexistent/Varnholt.App/FI/fi"));
    // The configuration module is the first one made, so its error is the one thrown and every
    // pointer stays null.
    QVERIFY_THROWS_EXCEPTION(EVarnholtIniError, CreateDataModules(ctx));
    QVERIFY(!ctx.dtmMastCfg && !ctx.dtmAccess && !ctx.dtmMNI && !ctx.dtmCounties && !ctx.dtmFI);
}

void TestFIContext::mniModuleNeedsTheAccessModule() {
    TFIContext ctx(ws->ProgramPath());
    // Without the Access module the MNI module is not made, and its pointer is left null rather
    // than half built.
    QVERIFY_THROWS_EXCEPTION(Exception, ctx.Create(ctx.dtmMNI));
    QVERIFY(!ctx.dtmMNI);
}

void TestFIContext::mniModuleFollowsEverySignIn_data() {
    // Each row lists users signed in one after another, with the juvenile right expected after
    // each; the third row checks that the right is taken away and then given back.
    QTest::addColumn<QStringList>("users");
    QTest::addColumn<QList<bool>>("juvenile");
    QTest::newRow("may see juveniles") << QStringList{"MHARLAN"} << QList<bool>{true};
    QTest::newRow("may not") << QStringList{"DOKAFOR"} << QList<bool>{false};
    QTest::newRow("another user signs in")
        << QStringList{"MHARLAN", "DOKAFOR", "MHARLAN"} << QList<bool>{true, false, true};
}

void TestFIContext::mniModuleFollowsEverySignIn() {
    QFETCH(QStringList, users);
    QFETCH(QList<bool>, juvenile);
    TFIContext ctx(ws->ProgramPath());
    CreateDataModules(ctx);
    // A reference kept across the sign-ins, so each check reads the same parameter of the MNI
    // lookup query; before anyone signs in it is false.
    TVhParam& right = ctx.dtmMNI->tblArrPerLookup->ParamByName(QStringLiteral("CanViewJuvenileInfo"));
    QCOMPARE(right.AsBoolean(), false);
    for (int i = 0; i < users.size(); ++i) {
        ctx.dtmAccess->SetUserName(users[i], true);
        QCOMPARE(ctx.dtmAccess->UserName(), users[i]);
        QCOMPARE(ctx.dtmAccess->CanViewJuvenileInfo(), juvenile[i]);
        // The query parameter must match the Access module's right after every sign-in, not only
        // the first.
        QCOMPARE(right.AsBoolean(), juvenile[i]);
    }
}

void TestFIContext::mniPersonQuery() {
    TFIContext ctx(ws->ProgramPath());
    CreateDataModules(ctx);
    TVhMSQuery& mni = *ctx.dtmMNI->tblMNI;
    // The demo workspace holds a person with MNI number 10000001, and the query finds exactly that
    // row by KELDID.
    mni.ParamByName(QStringLiteral("MniNo")).SetAsString(QStringLiteral("10000001"));
    mni.Open();
    QCOMPARE(mni.RecordCount(), 1);
    QCOMPARE(mni.FieldByName(QStringLiteral("KELDID")).AsString(), QStringLiteral("10000001"));
    QVERIFY(!mni.FieldByName(QStringLiteral("LNAME")).AsString().isEmpty());
    QVERIFY(mni.FindField(QStringLiteral("Juv")));
    // The number is compared whole.
    mni.Close();
    // The query is closed before the parameter changes so the next Open uses the new value; the
    // pattern would match 10000001 under LIKE but finds no row.
    mni.ParamByName(QStringLiteral("MniNo")).SetAsString(QStringLiteral("1000000%"));
    mni.Open();
    QVERIFY(mni.IsEmpty());
}

QTEST_GUILESS_MAIN(TestFIContext)
#include "tst_ficontext.moc"
