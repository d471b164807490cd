/*
 * Checks the test doubles that stand in for user prompts and the clock. Constructing a
 * TScriptedPrompts makes UserPrompts() return it until it goes out of scope. It answers each
 * prompt from a queue filled by Answer and AnswerInput, or from a handler such as OnLogin, and
 * records every prompt it sees. TFixedClock does the same for Clock(), with a time moved by
 * AdvanceSecs, MoveWallClock and Restart. Every test builds its double on the stack, so leaving
 * the scope must bring back the instance that was current before.
 */
#include "core/utClock.h"
#include "core/utScriptedPrompts.h"

#include <QtTest>

class TestPromptsClock : public QObject {
    Q_OBJECT
private slots:
    void scriptedAnswersAreUsedInOrder();
    void unansweredQuestionIsCancelledAndCounted();
    void okOnlyMessageNeedsNoAnswer();
    void dialogHandlerFillsValues();
    void scriptedPromptsRestoreThePreviousOnes();
    void fixedClockInstallsAndRestores();
    void uptimeFollowsTimeNotTheWallClock();
};

// Answers are used in the order they were queued. mrNo goes to the message; then the input answer
// makes InputQuery return true and replaces "initial" with "typed". For InputQuery the recorded
// text is the prompt, not the caption.
void TestPromptsClock::scriptedAnswersAreUsedInOrder() {
    TScriptedPrompts p;
    p.Answer(mrNo);
    p.AnswerInput(true, QStringLiteral("typed"));
    QCOMPARE(UserPrompts().MessageDlg(QStringLiteral("Delete?"), TMsgDlgType::mtConfirmation, mbYesNo), mrNo);
    QString value = QStringLiteral("initial");
    QVERIFY(UserPrompts().InputQuery(QStringLiteral("Caption"), QStringLiteral("Prompt"), value));
    QCOMPARE(value, QStringLiteral("typed"));
    QCOMPARE(p.Texts(), (QStringList{QStringLiteral("Delete?"), QStringLiteral("Prompt")}));
    QCOMPARE(p.Records().first().buttons, mbYesNo);
    QCOMPARE(p.Unanswered(), 0);
}

void TestPromptsClock::unansweredQuestionIsCancelledAndCounted() {
    TScriptedPrompts p;
    // With an empty queue the confirmation yields false and InputQuery returns false, and each
    // counts once, giving the 2 below.
    QVERIFY(!Confirm(QStringLiteral("Continue?")));
    QString value;
    QVERIFY(!UserPrompts().InputQuery(QString(), QStringLiteral("Name"), value));
    QCOMPARE(p.Unanswered(), 2);
}

void TestPromptsClock::okOnlyMessageNeedsNoAnswer() {
    TScriptedPrompts p;
    // An error message is recorded with type mtError but, unlike a question, leaves Unanswered()
    // at zero.
    ShowError(QStringLiteral("Boom"));
    QCOMPARE(p.Unanswered(), 0);
    QCOMPARE(p.Records().first().type, TMsgDlgType::mtError);
    QCOMPARE(p.LastText(), QStringLiteral("Boom"));
}

void TestPromptsClock::dialogHandlerFillsValues() {
    TScriptedPrompts p;
    // The handler's return value becomes the dialog's result, so the QVERIFY below passes only
    // while a default TLoginDialogRequest has AllowChangePassword set to true.
    p.OnLogin([](const TLoginDialogRequest& request, TLoginDialogAnswer& answer) {
        answer.UserName = QStringLiteral("ADMIN");
        return request.AllowChangePassword;
    });
    TLoginDialogRequest request;
    request.Caption = QStringLiteral("Field Interview");
    TLoginDialogAnswer answer;
    QVERIFY(UserPrompts().ShowLoginDialog(request, answer));
    QCOMPARE(answer.UserName, QStringLiteral("ADMIN"));
    // The dialog is recorded as kind Dialog under the text "Login", with the request's fields kept
    // in values by name.
    QCOMPARE(p.Records().last().kind, TScriptedPrompts::Kind::Dialog);
    QCOMPARE(p.LastText(), QStringLiteral("Login"));
    QCOMPARE(p.Records().last().values.value(QStringLiteral("Caption")).toString(), request.Caption);

    // Without a handler a dialog takes the next scripted answer, or counts as
    // unanswered and is cancelled.
    p.Answer(mrOk);
    QString userName;
    // The first call takes the queued mrOk and succeeds; the second finds the queue empty, fails,
    // and is the one unanswered prompt.
    QVERIFY(UserPrompts().ShowVerifyModuleUserDialog(userName));
    QVERIFY(!UserPrompts().ShowVerifyModuleUserDialog(userName));
    QCOMPARE(p.Unanswered(), 1);
}

void TestPromptsClock::scriptedPromptsRestoreThePreviousOnes() {
    IUserPrompts* before = &UserPrompts();
    {
        TScriptedPrompts outer;
        {
            TScriptedPrompts inner;
            // Nested instances stack: the innermost is current, and destroying each one brings
            // back the one below it.
            QCOMPARE(&UserPrompts(), static_cast<IUserPrompts*>(&inner));
        }
        QCOMPARE(&UserPrompts(), static_cast<IUserPrompts*>(&outer));
    }
    QCOMPARE(&UserPrompts(), before);
}

void TestPromptsClock::fixedClockInstallsAndRestores() {
    // Half a minute before midnight on a leap day, so advancing 60 seconds lands at 00:00:30 on 1
    // March and Today() must roll over both the day and the month.
    const QDateTime t(QDate(2024, 2, 29), QTime(23, 59, 30));
    {
        TFixedClock clock(t);
        QCOMPARE(Clock().Now(), t);
        clock.AdvanceSecs(60);
        QCOMPARE(Clock().Today(), QDate(2024, 3, 1));
    }
    // Once the fixed clock is gone, Now() must again be within five seconds of the real time.
    QVERIFY(qAbs(Clock().Now().secsTo(QDateTime::currentDateTime())) < 5);
}

// Time passing moves the uptime with the wall clock; a wall clock set by hand
// leaves it where it was; a restart is another boot.  The system clock's
// uptime goes on and does not go back.
void TestPromptsClock::uptimeFollowsTimeNotTheWallClock() {
    TFixedClock clock(QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
    const TUptime start = Clock().Uptime();
    clock.AdvanceSecs(60);
    QCOMPARE(Clock().Uptime().MSecs - start.MSecs, 60000);
    // After the advance it is 09:31; adding 901 s makes 09:46:01 and taking 7200 s makes 07:46:01,
    // the time checked below, while the uptime stays 60000 ms past start.
    clock.MoveWallClock(901);
    clock.MoveWallClock(-7200);
    QCOMPARE(Clock().Now(), QDateTime(QDate(2024, 3, 5), QTime(7, 46, 1)));
    QCOMPARE(Clock().Uptime().MSecs - start.MSecs, 60000);
    QCOMPARE(Clock().Uptime().Boot, start.Boot);
    clock.Restart();
    QVERIFY(Clock().Uptime().Boot != start.Boot);
    // A TFixedClock built separately also reports a Boot different from the first clock's.
    QVERIFY(TFixedClock(QDateTime::currentDateTime(), false).Uptime().Boot != start.Boot);

    const TSystemClock system;
    const TUptime a = system.Uptime();
    QThread::msleep(20);
    const TUptime b = system.Uptime();
    QVERIFY(!a.Boot.isEmpty());
    QCOMPARE(b.Boot, a.Boot);
    // The 15 ms threshold leaves room under the 20 ms sleep for timer resolution; on failure the
    // message prints the measured gap.
    QVERIFY2(b.MSecs - a.MSecs >= 15, qPrintable(QString::number(b.MSecs - a.MSecs)));
}

QTEST_GUILESS_MAIN(TestPromptsClock)
#include "tst_prompts_clock.moc"
