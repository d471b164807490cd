/*
 * Adds a new FI report up to the point where the record window takes over. Start asks, takes a
 * number, opens the detail data sets and leaves the report and comment rows in insert state, and
 * the window posts them. FStarted ties Start to CancelUnsaved, so Finish and the destructor cancel
 * only rows this object appended. Finish then reads UNIQUEKEY back.
 */
#include "logic/fi/utFINewReport.h"

#include "core/utClock.h"
#include "core/utUserPrompts.h"
#include "db/VhMSAccess.h"
#include "logic/access/dmMastCfg.h"
#include "logic/context/utFIContext.h"
#include "logic/fi/dmFI.h"

#include <QDateTime>

QString FINextReportNumber(TFIContext& ctx) {
    // Mobile mode never asks the master configuration; office mode asks it for the next "FIR"
    // number with an empty second argument.
    if (ctx.dtmFI->IsMobile())
        return ctx.dtmFI->MakeMobileFINumber();
    return ctx.dtmMastCfg->GetNextNumber(QStringLiteral("FIR"), QString());
}

QString TFINewReport::QuestionText() {
    return QStringLiteral("Add a New FI Record?");
}

QString TFINewReport::NumberErrorText() {
    return QStringLiteral("Error Getting Next FI Number\r\nIf problem persists, see your administrator.");
}

TFINewReport::TFINewReport(TFIContext& ctx, const TFINewReportUser& user) : FContext(ctx), FUser(user) {}

TFINewReport::~TFINewReport() {
    // Cancelling here covers a record window that threw before Finish ran; the catch keeps the
    // destructor from throwing.
    try {
        CancelUnsaved();
    } catch (...) {
        // Cancelling touches no database; nothing is left to undo.
    }
}

bool TFINewReport::Start() {
    if (UserPrompts().MessageDlg(QuestionText(), TMsgDlgType::mtWarning, mbYesNo) != mrYes)
        return false;
    TdtmFI& fi = *FContext.dtmFI;
    const bool mobile = fi.IsMobile();
    const QString number = FINextReportNumber(FContext);
    // No data set is opened yet and FStarted stays false, so Finish answers empty and the
    // destructor does nothing.
    if (number == QLatin1String(NextNumberError)) {
        UserPrompts().MessageDlg(NumberErrorText(), TMsgDlgType::mtError, mbOK);
        return false;
    }
    FFINo = number;

    // One clock read feeds all four date and time fields, so DATE matches REPTAKERD and TIME
    // matches REPTAKERT; today is midnight of that date.
    const QDateTime now = Clock().Now();
    const QDateTime today = now.date().startOfDay();
    const QString time = now.toString(QStringLiteral("hh:mm"));
    fi.OpenAllDetailDataSets(number);
    // Set before the Appends, so a failure in either still reaches CancelUnsaved.
    FStarted = true;
    TVhMSQuery& report = *fi.tblFI;
    try {
        report.Append();
        auto set = [&report](const char* field, const QVariant& value) {
            report.FieldByName(QLatin1String(field)).SetValue(value);
        };
        set("FINO", number);
        if (mobile)
            set("MOBILEFINO", number);
        set("DATE", today);
        set("TIME", time);
        set("INTER", true);
        set("REPTAKER", FUser.UserName);
        set("REPTAKERD", today);
        set("REPTAKERT", time);
        // Empty in office mode: the fields stay null.
        if (!FUser.CallNo.isEmpty())
            set("OFFNO", FUser.CallNo);
        if (!FUser.PerNo.isEmpty())
            set("OFFPERNO", FUser.PerNo);
        fi.tblFICom->Append();
        fi.tblFICom->FieldByName(QStringLiteral("FINO")).SetAsString(number);
    } catch (...) {
        CancelUnsaved();
        throw;
    }
    return true;
}

void TFINewReport::CancelUnsaved() {
    if (!FStarted)
        return;
    TdtmFI& fi = *FContext.dtmFI;
    // Only rows still in insert are cancelled, so rows the window already posted stay; the comment
    // row is cancelled before its report.
    if (fi.tblFICom->State() == TVhDataSetState::Insert)
        fi.tblFICom->Cancel();
    if (fi.tblFI->State() == TVhDataSetState::Insert)
        fi.tblFI->Cancel();
}

QString TFINewReport::Finish() {
    // Cancelling first and then clearing FStarted makes the destructor's later call do nothing;
    // the key comes from the current report row, and is empty when the query is closed or holds no
    // rows.
    CancelUnsaved();
    if (!FStarted)
        return QString();
    FStarted = false;
    const TVhMSQuery& report = *FContext.dtmFI->tblFI;
    if (!report.Active() || report.IsEmpty())
        return QString();
    return report.FieldByName(QStringLiteral("UNIQUEKEY")).AsString();
}
