// Workstation options of ZeltoUTC.INI, the command-line values, the
// user-name question of VerifyModuleUser with its ZeltoMCT.INI look-up (and
// the refusals that end the program), and the radio-number question.

#include "core/utScriptedPrompts.h"
#include "logic/access/utReadUtcIni.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Every INI row that should be read uses this as its section name, so the section must match the
// title handed to TReadUtcIni through Env.
const QString Title = QStringLiteral("Field Interview");
// The refusal text is kept as a narrow string and converted by Latin-1, so the messages recorded
// by the prompts can be compared with it directly.
const QString NoPermission = QString::fromLatin1(NoPermissionText);

// The file is truncated, so a second call on the same path replaces its contents rather than
// adding to them. A failing QVERIFY here returns only from this helper, and the calling test goes
// on.
void WriteFile(const QString& path, const QString& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The QFile closes when it leaves scope, so the text is on disk before the caller builds a
    // TReadUtcIni that reads it.
    f.write(text.toUtf8());
}

} // namespace

class TestReadUtcIni : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void options_data();
    void options();
    void printDialogIsReadAgain();
    void commandLine_data();
    void commandLine();
    void verifyModuleUser_data();
    void verifyModuleUser();
    void verifyModuleUserStartsAfreshEachCall();
    void verifyModuleUserUsesAnInstanceKeptByAnotherModule();
    void radioNumberQuestion();

private:
    // Builds the environment for each TReadUtcIni and VerifyModuleUser call: this test's temporary
    // directory as the place the INI files are looked up, Title as the section, and args as the
    // command line.
    TReadUtcIniEnvironment Env(const QStringList& args) const { return {dir->path(), Title, args}; }
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<TScriptedPrompts> prompts;
};

// init runs before every test function and every data row, so each row gets an empty directory and
// a fresh prompt script, and files written by one row never reach the next.
void TestReadUtcIni::init() {
    dir = std::make_unique<QTemporaryDir>();
    prompts = std::make_unique<TScriptedPrompts>();
}

// The prompts are dropped before the directory. The final check fails any test that leaves the
// global frmReadUtcIni set, because a pointer left behind would reach the next test.
void TestReadUtcIni::cleanup() {
    prompts.reset();
    dir.reset();
    QVERIFY(!frmReadUtcIni);
}

void TestReadUtcIni::options_data() {
    QTest::addColumn<QString>("fileName"); // empty: no file
    QTest::addColumn<QString>("text");
    // RDOCHK PNTIMP EXPACH FRCEXP EXPDEL EDTEXP EXPNUM EXPREC PRINTDIALOG CMDLIN
    QTest::addColumn<QString>("expected");
    // The defaults in column order: RDOCHK, EXPACH, EDTEXP, PRINTDIALOG and CMDLIN are on, and the
    // rest are off or 0.
    const QString defaults = QStringLiteral("1 0 1 0 0 1 0 0 1 1");
    QTest::newRow("no file") << ""
                             << "" << defaults;
    // Keys under a section named for another program are ignored, so RDOCHK=0 and CMDLIN=0 here
    // leave the defaults.
    QTest::newRow("another program's section") << "ZeltoUTC.INI"
                                               << "[Traffic]\nRDOCHK=0\nCMDLIN=0\n"
                                               << defaults;
    // EXPNUM and EXPREC are taken as plain integers, so 25 and even -3 come back unchanged, while
    // each flag comes back as 0 or 1.
    QTest::newRow("every key") << "ZeltoUTC.INI"
                               << "[Field Interview]\nRDOCHK=0\nPNTIMP=1\nEXPACH=0\nFRCEXP=1\nEXPDEL=1\n"
                                  "EDTEXP=0\nEXPNUM=25\nEXPREC=-3\nPRINTDIALOG=0\nCMDLIN=0\n"
                               << "0 1 0 1 1 0 25 -3 0 0";
    // The flags are tested against zero, so PNTIMP=-1 and FRCEXP=7 both read as 1.
    QTest::newRow("any integer but 0 is true") << "ZeltoUTC.INI"
                                               << "[Field Interview]\nPNTIMP=-1\nFRCEXP=7\n"
                                               << "1 1 1 1 0 1 0 0 1 1";
    // A value that is not an integer keeps the default. "1.5" counts as not an integer, so EXPREC
    // stays 0.
    QTest::newRow("values that are not integers give the default")
        << "ZeltoUTC.INI"
        << "[Field Interview]\nRDOCHK=no\nPNTIMP=yes\nEXPNUM=ten\nEXPREC=1.5\n"
        << defaults;
    // The file name, section name and key names are all matched without regard to case. Here
    // rdochk=0 gives 0 and ExpNum=4 gives 4.
    QTest::newRow("file and section names in another case") << "zeltoutc.ini"
                                                            << "[FIELD INTERVIEW]\nrdochk=0\nExpNum=4\n"
                                                            << "0 0 1 0 0 1 4 0 1 1";
}

void TestReadUtcIni::options() {
    QFETCH(QString, fileName);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // An empty file name writes nothing, so the directory holds no INI and the defaults must come
    // out.
    if (!fileName.isEmpty())
        WriteFile(dir->filePath(fileName), text);
    // The two arguments form a valid command line, so neither the radio check nor the command line
    // can cause a termination or a prompt in these rows.
    TReadUtcIni r(Env({QStringLiteral("12"), QStringLiteral("A123")}));
    const QStringList got = {
        QString::number(r.GetGlobalRadioChk()),    QString::number(r.GetGlobalImpactPrint()),
        QString::number(r.GetGlobalExpArchieve()), QString::number(r.GetGlobalxbForceExport()),
        QString::number(r.GetGlobalExpDelete()),   QString::number(r.GetGlobalxbEdtAfterExp()),
        QString::number(r.GetGlobalExpForce()),    QString::number(r.GetGlobalExportRecs()),
        QString::number(r.GetShowPrintDialog()),   QString::number(r.GetGlobalUseCmdLine())};
    QCOMPARE(got.join(QLatin1Char(' ')), expected);
    QVERIFY(!r.TerminationRequested());
    // Reading the options alone must never raise a message or a question.
    QVERIFY(prompts->Records().isEmpty());
}

// PRINTDIALOG is read from the file on every call of GetShowPrintDialog, while the other options
// are read once when the object is built.
void TestReadUtcIni::printDialogIsReadAgain() {
    const QString file = dir->filePath(QStringLiteral("ZeltoUTC.INI"));
    WriteFile(file, QStringLiteral("[Field Interview]\nPRINTDIALOG=0\n"));
    TReadUtcIni r(Env({QStringLiteral("12")}));
    QVERIFY(!r.GetShowPrintDialog());
    WriteFile(file, QStringLiteral("[Field Interview]\nPRINTDIALOG=1\n"));
    QVERIFY(r.GetShowPrintDialog());
    // Once the section is gone the key is missing, so the default of 1 returns.
    WriteFile(file, QStringLiteral("[Other]\nPRINTDIALOG=0\n"));
    QVERIFY(r.GetShowPrintDialog());
    // The other options were read once.
    WriteFile(file, QStringLiteral("[Field Interview]\nEXPNUM=9\n"));
    // EXPNUM was absent when the object was built, so it stays at the default 0 even though the
    // file now says 9.
    QCOMPARE(r.GetGlobalExpForce(), 0);
}

void TestReadUtcIni::commandLine_data() {
    QTest::addColumn<QString>("options");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("perNo");
    QTest::addColumn<bool>("terminate");
    // The radio number is right-aligned to five characters: "12" becomes "   12".
    QTest::newRow("radio number padded on the left") << "" << QStringList{"12", "A123"} << "   12"
                                                     << "A123" << false;
    // The radio number keeps its first 5 characters ("1234567" becomes "12345") and the personnel
    // number keeps its first 15.
    QTest::newRow("long values are cut") << "" << QStringList{"1234567", "1234567890123456789"} << "12345"
                                         << "123456789012345" << false;
    // An empty first argument still pads to five blanks, and a missing second argument leaves the
    // personnel number empty without any refusal.
    QTest::newRow("an empty first argument gives five blanks") << "" << QStringList{""} << "     "
                                                               << "" << false;
    // With no arguments and the default RDOCHK=1, the object asks the program to end and shows the
    // error checked below.
    QTest::newRow("no arguments with the radio check") << "" << QStringList{} << ""
                                                       << "" << true;
    // With RDOCHK=0 the same lack of arguments is accepted, and both values stay empty.
    QTest::newRow("no arguments without the radio check") << "RDOCHK=0\n"
                                                          << QStringList{} << ""
                                                          << "" << false;
    // With CMDLIN=0 the arguments are ignored entirely, so even valid ones give empty values.
    QTest::newRow("command line switched off") << "CMDLIN=0\n"
                                               << QStringList{"12", "A123"} << ""
                                               << "" << false;
    QTest::newRow("command line off, no arguments") << "CMDLIN=0\n"
                                                    << QStringList{} << ""
                                                    << "" << false;
}

void TestReadUtcIni::commandLine() {
    QFETCH(QString, options);
    QFETCH(QStringList, args);
    QFETCH(QString, radio);
    QFETCH(QString, perNo);
    QFETCH(bool, terminate);
    if (!options.isEmpty())
        WriteFile(dir->filePath(QStringLiteral("ZeltoUTC.INI")),
                  QStringLiteral("[Field Interview]\n") + options);
    TReadUtcIni r(Env(args));
    QCOMPARE(r.GetGlobalUserRdoNum(), radio);
    QCOMPARE(r.GetGlobalUserPerNo(), perNo);
    // The user name never comes from the command line. It is only filled in by VerifyModuleUser.
    QCOMPARE(r.GetGlobalUserName(), QString());
    QCOMPARE(r.TerminationRequested(), terminate);
    // A termination comes with exactly one error message, the permission refusal. Every other row
    // must show nothing.
    if (terminate) {
        QCOMPARE(prompts->Records().size(), 1);
        QCOMPARE(prompts->Records()[0].text, NoPermission);
        QCOMPARE(prompts->Records()[0].type, TMsgDlgType::mtError);
    } else {
        QVERIFY(prompts->Records().isEmpty());
    }
}

void TestReadUtcIni::verifyModuleUser_data() {
    QTest::addColumn<QString>("options"); // keys of the application's section
    QTest::addColumn<QStringList>("args");
    // The dialogResult value is cast to TModalResult, and the dialog counts as accepted only for
    // mrOk.
    QTest::addColumn<int>("dialogResult"); // -1: the dialog must not be shown
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("perNo");
    QTest::addColumn<QString>("message"); // shown after the dialog, or empty
    // A second argument equal to PlaceholderPerNo is what makes VerifyModuleUser show the
    // user-name dialog. A real personnel number such as A123 is taken as it stands.
    const QStringList placeholder{"101", PlaceholderPerNo};
    // A personnel number given directly is accepted without the dialog, and the user name stays
    // empty.
    QTest::newRow("personnel number from the command line")
        << "" << QStringList{"12", "A123"} << -1 << "" << true << ""
        << "A123"
        << "";
    QTest::newRow("command line switched off: nobody") << "CMDLIN=0\n"
                                                       << QStringList{"12", "A123"} << -1 << "" << true << ""
                                                       << ""
                                                       << "";
    QTest::newRow("no command line, no radio check: nobody") << "RDOCHK=0\n"
                                                             << QStringList{} << -1 << "" << true << ""
                                                             << ""
                                                             << "";
    // No arguments with the radio check makes the call refuse, and the permission message is shown
    // even though no dialog was.
    QTest::newRow("no command line with the radio check: ends")
        << "" << QStringList{} << -1 << "" << false << ""
        << "" << NoPermission;
    // The typed name is looked up as a key in the USER_DATA section of ZeltoMCT.ini, and its value
    // (1001) becomes the personnel number.
    QTest::newRow("user name typed") << "" << placeholder << int(mrOk) << "MHARLAN" << true << "MHARLAN"
                                     << "1001"
                                     << "";
    // The typed name is upper-cased before the look-up and returned upper-cased, so "dokafor"
    // finds DOKAFOR=1014.
    QTest::newRow("user name typed in lower case")
        << "" << placeholder << int(mrOk) << "dokafor" << true << "DOKAFOR"
        << "1014"
        << "";
    // A cancelled dialog refuses without any message, and both outputs are cleared.
    QTest::newRow("dialog cancelled: ends silently")
        << "" << placeholder << int(mrCancel) << "MHARLAN" << false << ""
        << ""
        << "";
    // OK with an empty name is treated like a cancel: refused, with no message.
    QTest::newRow("empty user name: ends silently") << "" << placeholder << int(mrOk) << "" << false << ""
                                                    << ""
                                                    << "";
    // A name with no key in USER_DATA is refused with the permission message.
    QTest::newRow("user without an entry: ends")
        << "" << placeholder << int(mrOk) << "STRANGER" << false << ""
        << "" << NoPermission;
    // A key with an empty value (NOBODY=) is refused the same way as a missing key.
    QTest::newRow("user with an empty entry: ends")
        << "" << placeholder << int(mrOk) << "NOBODY" << false << ""
        << "" << NoPermission;
}

void TestReadUtcIni::verifyModuleUser() {
    QFETCH(QString, options);
    QFETCH(QStringList, args);
    QFETCH(int, dialogResult);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QString, userName);
    QFETCH(QString, perNo);
    QFETCH(QString, message);
    if (!options.isEmpty())
        WriteFile(dir->filePath(QStringLiteral("ZeltoUTC.INI")),
                  QStringLiteral("[Field Interview]\n") + options);
    // The user file is written for every row, and its lower-case extension differs from the name
    // used elsewhere.
    WriteFile(dir->filePath(QStringLiteral("ZeltoMCT.ini")),
              QStringLiteral(
                  "[Mode]\nRemoteRpt=1\n[USER_DATA]\nAgency=DPD\nMHARLAN=1001\nDOKAFOR=1014\nNOBODY=\n"));
    int shown = 0;
    // Stands in for the user-name dialog. It counts each showing, writes the scripted name into
    // the in/out argument, and returns true only for mrOk.
    prompts->OnVerifyModuleUser([&](QString& userName) {
        ++shown;
        userName = typed;
        return TModalResult(dialogResult) == mrOk;
    });
    // Both outputs start as "stale", so the rows show that every path overwrites them, and a
    // refusal leaves them empty.
    QString outName = QStringLiteral("stale");
    QString outPerNo = QStringLiteral("stale");
    const TVerifyModuleUserResult result = VerifyModuleUser(outName, outPerNo, Env(args));
    QCOMPARE(result == TVerifyModuleUserResult::vmAccepted, accepted);
    QCOMPARE(outName, userName);
    QCOMPARE(outPerNo, perNo);
    QCOMPARE(shown, dialogResult < 0 ? 0 : 1);
    QStringList messages;
    // Only message records are collected, so the questions the dialog stands in for do not count.
    for (const auto& r : prompts->Records())
        if (r.kind == TScriptedPrompts::Kind::Message)
            messages << r.text;
    QCOMPARE(messages, message.isEmpty() ? QStringList() : QStringList{message});
    // VerifyModuleUser must not leave behind the instance it builds from the environment.
    QVERIFY(!frmReadUtcIni);
}

// Without a kept instance, each call builds its state afresh, so a second call shows the dialog
// again rather than reusing the first answer.
void TestReadUtcIni::verifyModuleUserStartsAfreshEachCall() {
    WriteFile(dir->filePath(QStringLiteral("ZeltoMCT.ini")), QStringLiteral("[USER_DATA]\nMHARLAN=1001\n"));
    int shown = 0;
    prompts->OnVerifyModuleUser([&](QString& userName) {
        ++shown;
        userName = QStringLiteral("MHARLAN");
        return true;
    });
    const QStringList args{"101", PlaceholderPerNo};
    QString name, perNo;
    QVERIFY(VerifyModuleUser(name, perNo, Env(args)) == TVerifyModuleUserResult::vmAccepted);
    QCOMPARE(perNo, QStringLiteral("1001"));
    // The second call (after the mobile settings were edited) asks again.
    QVERIFY(VerifyModuleUser(name, perNo, Env(args)) == TVerifyModuleUserResult::vmAccepted);
    QCOMPARE(shown, 2);
    QCOMPARE(name, QStringLiteral("MHARLAN"));
}

void TestReadUtcIni::verifyModuleUserUsesAnInstanceKeptByAnotherModule() {
    WriteFile(dir->filePath(QStringLiteral("ZeltoMCT.ini")), QStringLiteral("[USER_DATA]\nMHARLAN=1001\n"));
    prompts->OnVerifyModuleUser([](QString& userName) {
        userName = QStringLiteral("MHARLAN");
        return true;
    });
    TReadUtcIni kept(Env({QStringLiteral("101"), QString::fromLatin1(PlaceholderPerNo)}));
    // Setting the global pointer makes VerifyModuleUser use this instance in place of one built
    // from the environment it is given.
    frmReadUtcIni = &kept;
    QString name, perNo;
    // The environment given is not used: the kept instance answers.
    const auto result = VerifyModuleUser(name, perNo, Env({QStringLiteral("12"), QStringLiteral("OTHER")}));
    QVERIFY(result == TVerifyModuleUserResult::vmAccepted);
    QCOMPARE(perNo, QStringLiteral("1001"));
    QCOMPARE(frmReadUtcIni, &kept); // not freed
    QCOMPARE(kept.GetGlobalUserPerNo(), QStringLiteral("1001"));
    // The accepted name and personnel number are stored in the kept instance itself.
    QCOMPARE(kept.GetGlobalUserName(), QStringLiteral("MHARLAN"));
    // Now known, the next call does not ask.
    int shown = 0;
    // This handler would refuse if called. A count of 0 proves the known personnel number skips
    // the dialog.
    prompts->OnVerifyModuleUser([&](QString&) {
        ++shown;
        return false;
    });
    QVERIFY(VerifyModuleUser(name, perNo, Env({})) == TVerifyModuleUserResult::vmAccepted);
    QCOMPARE(shown, 0);
    QCOMPARE(name, QStringLiteral("MHARLAN"));
    // The pointer must be cleared before kept leaves scope. Otherwise it would dangle and the
    // check in cleanup would fail.
    frmReadUtcIni = nullptr;
}

void TestReadUtcIni::radioNumberQuestion() {
    // Unknown radio number ("XXXXX" from the launching program).
    TReadUtcIni r(Env({QStringLiteral("XXXXX"), QStringLiteral("A123")}));
    // "XXXXX" is already five characters, so it is stored as given with no padding. As the radio
    // number it marks the number as unknown.
    QCOMPARE(r.GetGlobalUserRdoNum(), QStringLiteral("XXXXX"));
    // A cancelled question leaves it unknown, and so does an empty answer.
    prompts->AnswerInput(false, QStringLiteral("77"));
    QCOMPARE(r.ConfirmRadioNumber(), QString());
    prompts->AnswerInput(true, QString());
    QCOMPARE(r.ConfirmRadioNumber(), QString());
    // This scripts a cancel for the question that CanAddRecord asks itself, because the radio
    // number is still unknown.
    prompts->AnswerInput(false);
    QVERIFY(!r.CanAddRecord()); // asks again
    // The refusal after a cancelled question is a warning whose text includes a trailing run of
    // blanks and CR LF.
    QCOMPARE(prompts->LastText(), QStringLiteral("YOU MUST ENTER YOUR RADIO NUMBER TO ADD A RECORD.   \r\n"
                                                 "THIS ADDITON WILL BE ABORTED."));
    QCOMPARE(prompts->Records().last().type, TMsgDlgType::mtWarning);
    // An answer is cut to 5 characters, padded, and kept.
    prompts->AnswerInput(true, QStringLiteral("1234567"));
    QCOMPARE(r.ConfirmRadioNumber(), QStringLiteral("12345"));
    // The records and any scripts are dropped, so the check below shows that a confirmed number
    // raises no question at all.
    prompts->Clear();
    QVERIFY(r.CanAddRecord());
    QCOMPARE(r.ConfirmRadioNumber(), QStringLiteral("12345"));
    QVERIFY(prompts->Records().isEmpty());
    // An empty radio number makes the number unknown again, so the next confirmation asks. "7" is
    // padded to "    7" and stored.
    r.SetGlobalUserRdoNum(QString());
    prompts->AnswerInput(true, QStringLiteral("7"));
    QCOMPARE(r.ConfirmRadioNumber(), QStringLiteral("    7"));
    QCOMPARE(r.GetGlobalUserRdoNum(), QStringLiteral("    7"));

    // Only the question asked after Clear remains in the records. Each question uses the same
    // caption and text.
    int inputs = 0;
    for (const auto& rec : prompts->Records())
        if (rec.kind == TScriptedPrompts::Kind::Input) {
            ++inputs;
            QCOMPARE(rec.caption, QStringLiteral("ENTER RADIO NUMBER FOR VERIFICATION"));
            QCOMPARE(rec.text, QStringLiteral("RADIO NUMBER TO VERIFY: "));
        }
    QCOMPARE(inputs, 1);
    // Every scripted answer was consumed, so each question the test expected was really asked.
    QCOMPARE(prompts->Unanswered(), 0);
}

QTEST_GUILESS_MAIN(TestReadUtcIni)
#include "tst_readutcini.moc"
