// Masking the password items of connection strings and of texts that quote
// them.
#include "core/utSecrets.h"

#include <QtTest>

class TestSecrets : public QObject {
    Q_OBJECT
private slots:
    void masks_data();
    void masks();
    void noSecretSurvivesMalformedStrings_data();
    void noSecretSurvivesMalformedStrings();
    void logLinesAreMasked();
};

namespace {

// Holds the lines passed to CaptureMessage, in order; logLinesAreMasked clears it before logging.
QStringList g_loggedLines;

// Keeps only the text and drops the type and context, so the comparison sees exactly the message
// as it arrives after masking.
void CaptureMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    g_loggedLines << message;
}

} // namespace

// A key is Password, Pwd or a word ending in Password, in any case, followed by '=' or ':'.
// Without either, as in "The password is wrong.", nothing is masked. The value runs to the next
// ';' or line end, not to a blank, so in "Password=s3cr3t Host=h;Port" the "Host=h" is masked too.
// Braces or quotes enclose a value that holds ';', and text after the closing quote up to the ';'
// goes with it. Blanks after the value are dropped, but the ';' stays.
void TestSecrets::masks_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("connection string") << "Provider=PostgreSQL;Host=h;User ID=fi;Password=s3cr3t;Database=rms"
                                       << "Provider=PostgreSQL;Host=h;User ID=fi;Password=***;Database=rms";
    QTest::newRow("last item") << "User ID=fi;Pwd=s3cr3t"
                               << "User ID=fi;Pwd=***";
    QTest::newRow("any letter case, blanks") << "user id=fi; PASSWORD = s3cr3t ;x=1"
                                             << "user id=fi; PASSWORD = ***;x=1";
    QTest::newRow("no separator before the key") << "Data Source=/x.db Password=s3cr3t"
                                                 << "Data Source=/x.db Password=***";
    QTest::newRow("no separator, more after") << "User ID=fi Password=s3cr3t Host=h;Port=5432"
                                              << "User ID=fi Password=***;Port=5432";
    QTest::newRow("in a message") << "Cannot open \"Provider=SQLOLEDB.1;PWD=s3cr3t;Server=x\": timeout"
                                  << "Cannot open \"Provider=SQLOLEDB.1;PWD=***;Server=x\": timeout";
    QTest::newRow("odbc braces") << "DRIVER={FreeTDS};PWD={s3;cr3t};UID=fi"
                                 << "DRIVER={FreeTDS};PWD=***;UID=fi";
    QTest::newRow("quoted") << "Password=\"s3;cr3t\";User ID=fi"
                            << "Password=***;User ID=fi";
    QTest::newRow("text after the closing quote") << "PWD=\";x;\"tail;UID=fi"
                                                  << "PWD=***;UID=fi";
    QTest::newRow("key ending in password") << "OldPassword=s3cr3t"
                                            << "OldPassword=***";
    QTest::newRow("line end ends the value") << "Password=s3cr3t\nnext line"
                                             << "Password=***\nnext line";
    QTest::newRow("colon form") << "login failed, password: s3cr3t"
                                << "login failed, password: ***";
    // A line break between '=' and the value, or between the key and '=', is skipped over and kept
    // in the output.
    QTest::newRow("line end after the =") << "Password=\ns3cr3t;x=1"
                                          << "Password=\n***;x=1";
    QTest::newRow("line end before the =") << "Pwd\r\n=s3cr3t"
                                           << "Pwd\r\n=***";
    QTest::newRow("several") << "Pwd=a;x=1;password=b"
                             << "Pwd=***;x=1;password=***";
    QTest::newRow("the word alone is kept") << "The password is wrong."
                                            << "The password is wrong.";
    QTest::newRow("nothing to hide") << "Provider=SQLite;Data Source=/x.db"
                                     << "Provider=SQLite;Data Source=/x.db";
    QTest::newRow("empty") << ""
                           << "";
}

void TestSecrets::masks() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(MaskSecrets(text), expected);
}

// Eight key spellings times 23 shapes make 184 rows, each named by its own text. SECRET appears
// only inside password values, so any "SEC" left over, even half of "SEC;RET", means part of a
// secret got through.
void TestSecrets::noSecretSurvivesMalformedStrings_data() {
    QTest::addColumn<QString>("text");
    // Every string holds the marker SECRET only in a password value.
    const QStringList keys{"Password", "password", "PASSWORD", "Pwd",
                           "pwd",      "PWD",      "PassWord", "OldPassword"};
    const QStringList shapes{
        "%1=SECRET",
        "x=1;%1=SECRET",
        "x=1 %1=SECRET",
        "x=1;;%1=SECRET;;",
        "%1 =SECRET",
        "%1= SECRET",
        "%1\t=\tSECRET;y=2",
        "%1={SECRET;SECRET}",
        "%1={SECRET",
        "%1=\"SECRET",
        "%1='SEC;RET'",
        "%1==SECRET",
        "a=b=c %1=SECRET=d",
        "\"%1=SECRET\"",
        "(%1=SECRET)",
        "%1=SECRET\r\n%1=SECRET",
        "Data Source=/x.db %1=SECRET User ID=fi",
        "=;=%1=SECRET",
        "%1=SECRETSECRET%1=SECRET",
        "%1:SECRET",
        "%1 : SECRET",
        "%1\n=\nSECRET;y=2",
        "x=1 %1=\r\n SECRET",
    };
    for (const QString& key : keys)
        for (const QString& shape : shapes) {
            // arg replaces every %1, so the shapes with two keys get the key in both places.
            const QString text = shape.arg(key);
            QTest::newRow(qPrintable(text)) << text;
        }
}

void TestSecrets::noSecretSurvivesMalformedStrings() {
    QFETCH(QString, text);
    const QString masked = MaskSecrets(text);
    // Masking must be idempotent: running it on its own output changes nothing.
    QCOMPARE(MaskSecrets(masked), masked);
    QVERIFY2(!masked.contains(QLatin1String("SEC")), qPrintable(masked));
    QVERIFY2(masked.contains(QLatin1String(MaskedSecret)), qPrintable(masked));
}

void TestSecrets::logLinesAreMasked() {
    // The handler that writes the log lines, then the masking in front of
    // it (installed twice: the second time changes nothing).
    const QtMessageHandler testHandler = qInstallMessageHandler(CaptureMessage);
    const auto restore = qScopeGuard([&] { qInstallMessageHandler(testHandler); });
    // The masking handler goes in front of CaptureMessage, which therefore receives the masked
    // text.
    InstallSecretMaskingMessageHandler();
    InstallSecretMaskingMessageHandler();
    // Cleared after installing, so that only the three lines logged below are compared.
    g_loggedLines.clear();
    qWarning("Cannot open Provider=SQLite;Data Source=/x.db Password=s3cr3t");
    qInfo("login failed for fi, pwd: s3cr3t");
    // A line with nothing to hide passes through unchanged, and all three message levels reach the
    // capture in the order they were logged.
    qCritical("plain line");
    QCOMPARE(g_loggedLines,
             QStringList({QStringLiteral("Cannot open Provider=SQLite;Data Source=/x.db Password=***"),
                          QStringLiteral("login failed for fi, pwd: ***"), QStringLiteral("plain line")}));
}

QTEST_GUILESS_MAIN(TestSecrets)
#include "tst_secrets.moc"
