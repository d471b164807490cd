#pragma once
// Transmit All Reports (mobile mode): which reports are offered, the
// question asked for each and what is counted.
//
// The reports not yet transmitted ("SELECT FINO, [DATE] FROM FI WHERE
// TRANSMITTED = 0 ORDER BY FINO" on the FI connection) are offered one by one
// in that order.  None: "There are no reports to transmit." (warning, OK).
// Otherwise, unless Yes to All was chosen before, each is asked about with
// "Transmit report \"<FINO> <date>\"?" (the date in the short date format,
// empty when there is none; confirmation; Yes, No, Cancel, Yes to All).  Yes
// to All takes this and every later report without asking again; Cancel ends
// the offer at once; No passes the report over.
//
// This workstation has no transmission link: a report chosen is counted, not
// sent, and stays marked as not transmitted (TRANSMITTED and XMITTED_ON are
// not touched), so it is offered again next time.  When at least one was
// chosen the user is told so plainly (FINotTransmittedText, information, OK).

#include <QList>
#include <QString>
#include <QStringList>

class TdtmFI;

struct TFIReportToTransmit {
    QString FINo;
    QString DateText; // short date; empty when the report has no date
};

// The reports not yet transmitted, by FI number.
QList<TFIReportToTransmit> FIReportsToTransmit(TdtmFI& fi);

// The question about one report.
QString FITransmitQuestion(const TFIReportToTransmit& report);
// What the user is told when `chosen` reports were chosen but none was sent.
QString FINotTransmittedText(int chosen);

struct TFITransmitResult {
    QStringList Chosen; // answered Yes or taken by Yes to All, in order
    bool Cancelled = false;
};

// The whole command: the reports, the questions and the closing message.
TFITransmitResult TransmitAllReports(TdtmFI& fi);
