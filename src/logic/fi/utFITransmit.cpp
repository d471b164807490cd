/*
 * Lists the FI reports not yet transmitted and lets the user choose among them, without sending
 * anything. FIReportsToTransmit reads FINO and the date from the FI table, in FINO order.
 * TransmitAllReports asks about each report in turn and collects the chosen numbers in its result.
 * The two text builders supply the question and the closing notice, which says that the chosen
 * reports stay untransmitted.
 */
#include "logic/fi/utFITransmit.h"

#include "core/utDateFormat.h"
#include "core/utUserPrompts.h"
#include "db/VhMSAccess.h"
#include "logic/fi/dmFI.h"

QList<TFIReportToTransmit> FIReportsToTransmit(TdtmFI& fi) {
    QList<TFIReportToTransmit> reports;
    // A query of its own on dbFI, closed before returning, so none of the module's data sets is
    // moved.
    TVhMSQuery q;
    q.setObjectName(QStringLiteral("qryTransmit"));
    q.SetConnection(fi.dbFI);
    q.SetSQL({QStringLiteral("SELECT FINO, [DATE] FROM FI WHERE TRANSMITTED = 0 ORDER BY FINO")});
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        // A null DATE gives an empty date text, and the question then shows the number followed by
        // a space.
        const TVhField& date = q.FieldByName(QStringLiteral("DATE"));
        reports.append({q.FieldByName(QStringLiteral("FINO")).AsString(),
                        date.IsNull() ? QString() : FormatShortDate(date.AsDateTime().date())});
    }
    q.Close();
    return reports;
}

// For FINO "F7" and an empty date text, this gives: Transmit report "F7 "?
QString FITransmitQuestion(const TFIReportToTransmit& report) {
    return QStringLiteral("Transmit report \"") + report.FINo + QLatin1Char(' ') + report.DateText +
           QStringLiteral("\"?");
}

QString FINotTransmittedText(int chosen) {
    return QStringLiteral("No report was transmitted: this workstation has no transmission link.\r\n") +
           QString::number(chosen) +
           QStringLiteral(" report(s) chosen remain not transmitted and will be offered again.");
}

TFITransmitResult TransmitAllReports(TdtmFI& fi) {
    TFITransmitResult result;
    const QList<TFIReportToTransmit> reports = FIReportsToTransmit(fi);
    if (reports.isEmpty()) {
        UserPrompts().MessageDlg(QStringLiteral("There are no reports to transmit."), TMsgDlgType::mtWarning,
                                 mbOK);
        return result;
    }
    bool yesToAll = false;
    for (const TFIReportToTransmit& r : reports) {
        // After Yes to All, every remaining report is chosen without asking.
        if (!yesToAll) {
            const TModalResult answer =
                UserPrompts().MessageDlg(FITransmitQuestion(r), TMsgDlgType::mtConfirmation,
                                         TMsgDlgButtons(mbYes | mbNo | mbCancel | mbYesToAll));
            // Cancel stops the loop; reports chosen before it stay in Chosen and are still counted
            // in the notice below.
            if (answer == mrCancel) {
                result.Cancelled = true;
                break;
            }
            // Any answer other than Yes or Yes to All, such as No, skips only this report.
            if (answer == mrYesToAll)
                yesToAll = true;
            else if (answer != mrYes)
                continue;
        }
        // No transmission link: the report is counted, not sent.
        result.Chosen << r.FINo;
    }
    // The notice appears only when at least one report was chosen, so a cancel with none chosen
    // shows nothing more.
    if (!result.Chosen.isEmpty())
        UserPrompts().MessageDlg(FINotTransmittedText(int(result.Chosen.size())), TMsgDlgType::mtInformation,
                                 mbOK);
    return result;
}
