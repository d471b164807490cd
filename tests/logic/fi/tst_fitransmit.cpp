// Transmit All Reports on a mobile workspace: the reports offered (not yet
// transmitted, by number, with their dates), the question for each, what the
// answers choose, the plain message that nothing was sent, and the reports
// staying marked as not transmitted.
#include "core/utDateFormat.h"
#include "core/utScriptedPrompts.h"
#include "core/utUniqueKey.h"
#include "logic/context/utFIContext.h"
#include "logic/fi/dmFI.h"
#include "logic/fi/utFITransmit.h"
#include "support/tsWorkspace.h"

#include <QtTest>

using TAnswers = QList<int>; // TModalResult values, in order

class TestFITransmit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void reportsOffered();
    void noReportsToTransmit();
    void answers_data();
    void answers();

private:
    // Inserts one report directly, bypassing the data module. It is always INTER 1 and MNINOLINK 0
    // with a fresh unique key, and `date` may be a null QDateTime to make a report without a date.
    void Report(const QString& fiNo, const QVariant& date, bool transmitted);

    std::unique_ptr<TTestWorkspace> FWs;
    std::unique_ptr<TFIContext> FCtx;
    std::unique_ptr<TVhConnection> FRaw;
    std::unique_ptr<TScriptedPrompts> FPrompts;
};

void TestFITransmit::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    // With this format the offered dates read as "12/31/2024" and "5/7/2024", as the expected
    // strings below spell them.
    SetShortDateFormat(QStringLiteral("M/d/yyyy"));
    FWs = std::make_unique<TTestWorkspace>(TTestWorkspaceOptions{.mobile = true});
    FCtx = std::make_unique<TFIContext>(FWs->ProgramPath());
    // The data module created here is the one every call under test receives as *FCtx->dtmFI.
    FCtx->Create(FCtx->dtmFI);
    FRaw = FWs->Connect(QStringLiteral("FI"));
}

void TestFITransmit::cleanupTestCase() {
    FRaw.reset();
    FCtx.reset();
    FWs.reset();
    SetShortDateFormat(QString());
}

void TestFITransmit::init() {
    FPrompts = std::make_unique<TScriptedPrompts>();
    // Only FI is emptied, so each test sees just the reports it inserts itself.
    FRaw->Exec(QStringLiteral("DELETE FROM FI"));
}

void TestFITransmit::cleanup() {
    // Every queued answer must have been used up. A leftover answer means fewer questions were
    // asked than the row expected.
    QCOMPARE(FPrompts->Unanswered(), 0);
    FPrompts.reset();
}

void TestFITransmit::Report(const QString& fiNo, const QVariant& date, bool transmitted) {
    FRaw->Exec(QStringLiteral("INSERT INTO FI (FINO, [DATE], INTER, TRANSMITTED, MNINOLINK, UNIQUEKEY) "
                              "VALUES (:F, :D, 1, :T, 0, :K)"),
               {{QStringLiteral("F"), fiNo},
                {QStringLiteral("D"), date},
                {QStringLiteral("T"), transmitted},
                {QStringLiteral("K"), NewUniqueKey()}});
}

void TestFITransmit::reportsOffered() {
    // Inserted out of order; one without a date; one already transmitted.
    Report(QStringLiteral("DPD24FIR00C000"), QDate(2024, 5, 7).startOfDay(), false);
    Report(QStringLiteral("DPD24FIR00A000"), QDate(2024, 12, 31).startOfDay(), false);
    Report(QStringLiteral("DPD24FIR00B000"), QVariant(QMetaType::fromType<QDateTime>()), false);
    Report(QStringLiteral("DPD24FIR000000"), QDate(2024, 1, 2).startOfDay(), true);
    const QList<TFIReportToTransmit> reports = FIReportsToTransmit(*FCtx->dtmFI);
    QStringList seen;
    for (const TFIReportToTransmit& r : reports)
        seen << r.FINo + QLatin1Char('|') + r.DateText;
    // The order is by number (A, B, C), not by insertion. The already transmitted report is left
    // out, and the report without a date gets an empty DateText.
    QCOMPARE(seen,
             (QStringList{QStringLiteral("DPD24FIR00A000|12/31/2024"), QStringLiteral("DPD24FIR00B000|"),
                          QStringLiteral("DPD24FIR00C000|5/7/2024")}));
    QCOMPARE(FITransmitQuestion(reports.at(0)),
             QStringLiteral("Transmit report \"DPD24FIR00A000 12/31/2024\"?"));
    // The empty date still leaves the space between the number and the closing quote.
    QCOMPARE(FITransmitQuestion(reports.at(1)), QStringLiteral("Transmit report \"DPD24FIR00B000 \"?"));
}

void TestFITransmit::noReportsToTransmit() {
    Report(QStringLiteral("DPD24FIR000000"), QDate(2024, 1, 2).startOfDay(), true);
    // With nothing to offer, no question is asked and Chosen stays empty. Only a single warning
    // with an OK button is shown.
    const TFITransmitResult r = TransmitAllReports(*FCtx->dtmFI);
    QVERIFY(r.Chosen.isEmpty());
    QCOMPARE(FPrompts->Texts(), QStringList{QStringLiteral("There are no reports to transmit.")});
    QCOMPARE(FPrompts->Records().first().type, TMsgDlgType::mtWarning);
    QCOMPARE(FPrompts->Records().first().buttons, TMsgDlgButtons(mbOK));
}

void TestFITransmit::answers_data() {
    // The answers go to the reports A, B and C in order. Cancel stops the questions, and Yes to
    // All takes the current report and every later one without asking. For example, "No, then Yes
    // to All" refuses A, answers B and takes C unasked: 2 questions, "bc" chosen.
    QTest::addColumn<TAnswers>("answers");
    QTest::addColumn<int>("questions");  // questions asked
    QTest::addColumn<QString>("chosen"); // letters of the reports chosen
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("Cancel at the first") << TAnswers{mrCancel} << 1 << "" << true;
    QTest::newRow("Yes, then Cancel") << TAnswers{mrYes, mrCancel} << 2 << "a" << true;
    QTest::newRow("No, then Yes to All") << TAnswers{mrNo, mrYesToAll} << 2 << "bc" << false;
    QTest::newRow("Yes to All at once") << TAnswers{mrYesToAll} << 1 << "abc" << false;
    QTest::newRow("Yes, No, Yes") << TAnswers{mrYes, mrNo, mrYes} << 3 << "ac" << false;
    QTest::newRow("No to each") << TAnswers{mrNo, mrNo, mrNo} << 3 << "" << false;
}

void TestFITransmit::answers() {
    QFETCH(TAnswers, answers);
    QFETCH(int, questions);
    QFETCH(QString, chosen);
    QFETCH(bool, cancelled);
    // The numbers sort in this order, so question i is about numbers.at(i) and letter 'a' maps to
    // index 0.
    const QStringList numbers = {QStringLiteral("DPD24FIR00A000"), QStringLiteral("DPD24FIR00B000"),
                                 QStringLiteral("DPD24FIR00C000")};
    for (const QString& no : numbers)
        Report(no, QDate(2024, 5, 7).startOfDay(), false);
    // The answers are queued before the call; the scripted prompts hand them out one per question.
    for (int a : answers)
        FPrompts->Answer(TModalResult(a));
    const TFITransmitResult r = TransmitAllReports(*FCtx->dtmFI);

    QStringList expectedChosen;
    // A letter becomes an index by subtracting 'a': "ac" gives A and C.
    for (QChar c : chosen)
        expectedChosen << numbers.at(c.unicode() - 'a');
    QCOMPARE(r.Chosen, expectedChosen);
    QCOMPARE(r.Cancelled, cancelled);
    QStringList expected;
    for (int i = 0; i < questions; ++i)
        expected << QStringLiteral("Transmit report \"%1 5/7/2024\"?").arg(numbers.at(i));
    // Any chosen report adds one closing message after the questions, even when the pass was
    // cancelled. For example, "Yes, then Cancel" still ends with the message for 1 report.
    if (!expectedChosen.isEmpty())
        expected << FINotTransmittedText(int(expectedChosen.size()));
    QCOMPARE(FPrompts->Texts(), expected);
    const QList<TScriptedPrompts::Record>& records = FPrompts->Records();
    for (int i = 0; i < questions; ++i) {
        QCOMPARE(records.at(i).type, TMsgDlgType::mtConfirmation);
        // Each question is a confirmation offering exactly Yes, No, Cancel and Yes to All.
        QCOMPARE(records.at(i).buttons, TMsgDlgButtons(mbYes | mbNo | mbCancel | mbYesToAll));
    }
    if (!expectedChosen.isEmpty()) {
        // Said plainly: nothing was sent.
        QVERIFY(records.last().text.startsWith(QStringLiteral("No report was transmitted")));
        // The count of chosen reports appears in the text, e.g. "2 report(s)" for "bc".
        QVERIFY(records.last().text.contains(QString::number(expectedChosen.size()) +
                                             QStringLiteral(" report(s)")));
        QCOMPARE(records.last().type, TMsgDlgType::mtInformation);
    }
    // Nothing is marked as transmitted: every report is offered again.
    QCOMPARE(FRaw->ExecScalar(
                     QStringLiteral("SELECT COUNT(*) FROM FI WHERE TRANSMITTED = 0 AND XMITTED_ON IS NULL"))
                 .toInt(),
             3);
    // Choosing a report does not remove it from what is offered next time; all three come back.
    QCOMPARE(FIReportsToTransmit(*FCtx->dtmFI).size(), 3);
}

QTEST_GUILESS_MAIN(TestFITransmit)
#include "tst_fitransmit.moc"
