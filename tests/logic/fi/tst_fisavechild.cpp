// A second program for the tests of a killed save (tst_fisavekill): it saves
// an FI report the way the record window does when it closes
// (TFIRecordEditor::PostPending) and can stop inside the save's transaction.
//
//   tst_fisavechild <program path> <FI number> new|more <stop after>
//
// <program path> finds the workspace's configuration.  "new": a new report
// of that number, as the main window appends it, with its comment typed and
// an unlinked person added.  "more": the stored report of that number, its
// CAD number and comment edited and one more person added.
// <stop after> n > 0: after the n-th row of the save is written, prints
// "STOPPED n <data set>" and waits for its input to end (the test kills it
// there; an input that ends leaves without committing).  0: the save runs to
// the end and it prints "SAVED".  Errors: "ERROR <message>", exit code 1.
#include "core/utErrors.h"
#include "core/utScriptedPrompts.h"
#include "db/VhMSAccess.h"
#include "logic/context/utFIContext.h"
#include "logic/fi/dmFI.h"
#include "logic/fi/utFIRecordEdit.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

void Set(TVhCustomDataSet& ds, const char* field, const QVariant& value) {
    ds.FieldByName(QLatin1String(field)).SetValue(value);
}

void Prepare(TdtmFI& fi, const QString& no, const QString& scenario) {
    fi.OpenAllDetailDataSets(no);
    if (scenario == QLatin1String("new")) {
        fi.tblFI->Append();
        Set(*fi.tblFI, "FINO", no);
        Set(*fi.tblFI, "INTER", true);
        Set(*fi.tblFI, "CADNO", QStringLiteral("C24001"));
        fi.tblFICom->Append();
        Set(*fi.tblFICom, "FINO", no);
        Set(*fi.tblFICom, "COMMENTS", QStringLiteral("Changed."));
    } else if (scenario == QLatin1String("more")) {
        if (fi.tblFI->IsEmpty() || fi.tblFICom->IsEmpty())
            throw Exception(QStringLiteral("no stored report ") + no);
        fi.tblFI->Edit();
        Set(*fi.tblFI, "CADNO", QStringLiteral("C24001"));
        fi.tblFICom->Edit();
        Set(*fi.tblFICom, "COMMENTS", QStringLiteral("Changed."));
    } else {
        throw Exception(QStringLiteral("unknown scenario ") + scenario);
    }
    fi.tblFiPer->Append();
    Set(*fi.tblFiPer, "FINO", no);
    Set(*fi.tblFiPer, "KELDID", QStringLiteral("NOLINK000009"));
    Set(*fi.tblFiPer, "LNAME", QStringLiteral("PRUITT"));
    Set(*fi.tblFiPer, "TITLE", QStringLiteral("SR"));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::printf("ERROR usage: tst_fisavechild <program path> <FI number> new|more <stop after>\n");
        return 2;
    }
    const QString no = args[2];
    const int stopAfter = args[4].toInt();
    TScriptedPrompts prompts;
    try {
        TFIContext ctx(args[1]);
        TdtmFI& fi = *ctx.Create(ctx.dtmFI);
        fi.StartPendingEvents(QStringLiteral("RECORDS1"), QStringLiteral("2001"));
        Prepare(fi, no, args[3]);
        int written = 0;
        fi.OnReportRowSaved = [&](TVhCustomDataSet& ds) {
            if (++written != stopAfter)
                return;
            std::printf("STOPPED %d %s\n", written, qPrintable(ds.Name()));
            std::fflush(stdout);
            std::string line;
            while (std::getline(std::cin, line)) {
            }
            // Not killed: leave without the commit.
            std::printf("NOT KILLED\n");
            std::fflush(stdout);
            _exit(3);
        };
        TFIRecordEditor record(fi);
        record.SetFiNo(no);
        if (!record.PostPending())
            throw Exception(prompts.Texts().join(QLatin1Char(' ')));
    } catch (const Exception& e) {
        std::printf("ERROR %s\n", qPrintable(e.Message()));
        return 1;
    }
    std::printf("SAVED\n");
    std::fflush(stdout);
    return 0;
}
