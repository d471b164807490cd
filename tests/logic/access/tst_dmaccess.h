/*
 * Declares the fixture and helpers shared by both TdtmAccess test files, all run as one program on
 * one workspace. TTestAccess fixes the operating-system account a test wants and collects every
 * reported error in Errors. TypeLogin scripts the login dialog as a list of typed name and
 * password pairs, and RecordsOf picks out the dialogs and notices a TScriptedPrompts recorded. A
 * test installs the prompt handlers, builds an access object through NewAccess, signs in, and then
 * checks the records, the object and the EMPMAST tables.
 */
#pragma once
// The test of TdtmAccess (tst_dmaccess.cpp: fixture and sign-in;
// tst_dmaccess_levels.cpp: look-ups, access levels, administration and
// creation), one program on one workspace.

#include "admin/adIniFile.h"
#include "config/utMemIniFile.h"
#include "core/utClock.h"
#include "core/utErrors.h"
#include "core/utScriptedPrompts.h"
#include "core/utUniqueKey.h"
#include "db/VhBackend.h"
#include "db/VhConfigInfo.h"
#include "db/VhLocalRoutines.h"
#include "db/VhMSAccess.h"
#include "db/VhSQLDatabase.h"
#include "logic/access/UserAccessHelper.h"
#include "logic/access/dmAccess.h"
#include "logic/context/utFIContext.h"
#include "support/tsWorkspace.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

// The time every test's clock starts from.
inline const QDateTime Start(QDate(2024, 5, 14), QTime(8, 0, 0));
// The text of every refusal notice, compared with what TScriptedPrompts recorded.
inline const QString Refused = QString::fromLatin1(VhLoginRefusedText);

// Passwords of the fixture users (upper case: the login dialog upper-cases).
inline const QString SmithPassword = QStringLiteral("PLUMTREE42");
inline const QString JonesPassword = QStringLiteral("RIVERSTONE7");
inline const QString OtherPassword = QStringLiteral("GRANITE88X");

using TStrings = QList<QPair<QString, QString>>;

// The access data module with the operating-system account of the test's choosing.
class TTestAccess : public TdtmAccess {
public:
    // The account passed here is what the override below returns for the operating-system account.
    TTestAccess(TFIContext& ctx, const QString& account) : TdtmAccess(ctx), FAccount(account) {
        // Each reported error is kept as "where: message" instead of being shown.
        OnErrorReport = [this](const QString& where, const QString& message) {
            Errors << where + QStringLiteral(": ") + message;
        };
    }
    // Empty after accepted and refused sign-ins alike; one entry per reported error.
    QStringList Errors;

protected:
    // Lets each test choose the account; NewAccess's default "nobody-here" matches no Users row.
    QString OperatingSystemAccountName() const override { return FAccount; }

private:
    QString FAccount;
};

// A login dialog that types the given name and password, or cancels.
inline TScriptedPrompts::LoginHandler TypeLogin(const QList<QPair<QString, QString>>& attempts,
                                                int* shown = nullptr, bool requestChange = false) {
    // The counter sits behind a shared pointer, so every copy of the returned handler takes the
    // next attempt from the same list. With three attempts, calls 1 to 3 answer, call 4 cancels,
    // and *shown ends at 4.
    auto index = std::make_shared<int>(0);
    return [attempts, index, shown, requestChange](const TLoginDialogRequest&, TLoginDialogAnswer& answer) {
        if (shown)
            ++*shown;
        // Past the end of the list the dialog is cancelled; an empty list cancels the first
        // dialog.
        if (*index >= attempts.size())
            return false;
        const auto& a = attempts.at((*index)++);
        answer.UserName = a.first;
        answer.Password = a.second;
        // Every attempt carries the same change-password request.
        answer.RequestChangePassword = requestChange;
        return true;
    };
}

// An empty text keeps every record of the kind; otherwise only records with exactly that text,
// such as a dialog name ("Login") or a notice text (Refused).
inline QList<TScriptedPrompts::Record> RecordsOf(const TScriptedPrompts& prompts, TScriptedPrompts::Kind kind,
                                                 const QString& text = QString()) {
    QList<TScriptedPrompts::Record> out;
    for (const auto& r : prompts.Records())
        if (r.kind == kind && (text.isEmpty() || r.text == text))
            out << r;
    return out;
}

class TestDmAccess : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    // sign-in
    void windowsSignIn_data();
    void windowsSignIn();
    void longAccountNameNeedsTheDialog();
    void acceptedSignInThroughTheDialog();
    void threeRefusalsThenCancel();
    void lockoutHoldsWhateverTheWorkstationClock();
    void longUserNameIsCutToTheColumn();
    void expiredPasswordCancelled();
    void expiredPasswordChanged();
    void changePasswordOnRequest();
    void errorDuringSignInSignsNobodyIn();
    void nonPrimaryLoginKeepsTheSession();
    void afterLoginHandlersRunInOrder();
    void setUserName();
    void logout();
    void logoutWithoutSessionTouchesNoDatabase();

    // look-ups
    void userLookups();
    void lookupsOfUnknownUsers();
    void agencyLookups();
    void telephoneIsKeptUntilLogout();
    void passwords();

    // access levels
    void accessLevels_data();
    void accessLevels();
    void legacyAccessLevel_data();
    void legacyAccessLevel();
    void juvenileRule();
    void agencyRule_data();
    void agencyRule();
    void reportNumberAgency_data();
    void reportNumberAgency();
    void cachingSeesNoLaterChange_data();
    void cachingSeesNoLaterChange();
    void cacheHelperAnswersWithoutTheDatabase();
    void cacheKeysDoNotRunTogether();

    // administration
    void addAccessLevel();
    void addUserAccess();
    void deleteAccessLevel();
    void quotesChangeNoStatement_data();
    void quotesChangeNoStatement();

    // creation
    void constructorWithLoginFile_data();
    void constructorWithLoginFile();
    void constructorWithOverlay();

private:
    // The default account matches no Users row, so Login always needs the dialog.
    std::unique_ptr<TTestAccess> NewAccess(const QString& account = QStringLiteral("nobody-here"));
    void SetIni(const QList<std::tuple<QString, QString, QString>>& keys);
    void AddUser(const QString& userName, const QString& perNo, const QString& password,
                 const QString& windowsUserName = QString(), bool useWindows = false, bool changeNow = false);
    void AddEmployee(const QString& perNo, const TStrings& columns);
    void AddAccess(const QString& perNo, const QString& suite, const QString& module, const QString& section,
                   const QString& level);
    QVariant EmpScalar(const QString& sql, const QVariantMap& params = {});
    void EmpExec(const QString& sql, const QVariantMap& params = {});

    // Made once for all tests; the context is made again before each test and dropped after it.
    std::unique_ptr<TTestWorkspace> ws;
    std::unique_ptr<TFixedClock> clock;
    std::unique_ptr<TFIContext> ctx;
    QByteArray iniText; // the workspace's Varnholt.ini as created
};
