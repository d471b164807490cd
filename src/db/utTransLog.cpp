/*
 * Writes one row per transaction event into a log data set. WriteTransLog appends to the caller's
 * data set when it is open; otherwise EmptyCopy builds a twin of the query or table whose
 * statement has the condition 1 = 2, so opening it fetches no rows but still gives the columns to
 * append to. Every failure ends in a message box instead of an exception, and a failed appended
 * row is cancelled so the data set leaves insert mode. TransEventTypeName and TransLogQuote give
 * an event's name and a double-quoted form of a text.
 */
#include "db/utTransLog.h"

#include "core/utClock.h"
#include "core/utUniqueKey.h"
#include "core/utUserPrompts.h"
#include "db/VhMSAccess.h"
#include "db/VhSqlText.h"

#include <memory>

QString TransEventTypeName(TvhTransEventType type) {
    // The names follow the enumeration in order, so the index equals the value; the static_assert
    // below ties their count to vhEventLast + 1.
    static const char* const names[] = {
        "etAdd",           "etUpdate",       "etDelete",
        "etImport",        "etReimport",     "etSent",
        "etKeyChange",     "etCheckOut",     "etCheckIn",
        "etApprove",       "etUnapprove",    "etUcrOverride",
        "etUcrReview",     "etFinish",       "etUnfinish",
        "etAssign",        "etStatusChange", "etPrint",
        "etPrintPreview",  "etView",         "etSeal",
        "etExpunge",       "etMerge",        "etExport",
        "etLogIn",         "etLogOut",       "etReActivateCall",
        "etEditCallTimes", "etEditCallNote", "etDeleteCallNote",
        "etEditTsdr",      "etDeleteTsdr",   "etDispositionChange",
        "etUndoCheckOut",  "etCancel",       "etReassign",
        "etArchive",       "etUnarchive",
    };
    static_assert(std::size(names) == size_t(vhEventLast) + 1);
    // A value past vhEventLast gives an empty string.
    return type <= vhEventLast ? QLatin1String(names[type]) : QString();
}

void TvhTransEvent::Reset() {
    // Only the event, the secondary keys and the notes are cleared; KEY1, the table and the user
    // fields keep their values for the next event.
    vhEVENT = vhEventNone;
    sKEY2.clear();
    sKEY3.clear();
    sNOTE1.clear();
    sNOTE2.clear();
    sNOTE3.clear();
}

QString TransLogQuote(const QString& value) {
    QString v = value;
    // Inner quotes are doubled and the whole enclosed in quotes, e.g. a"b becomes "a""b".
    v.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

namespace {
const QString kUnexpectedDataSet =
    QStringLiteral("Fatal error.  WriteTransLog() called with an unexpected data set type.");
const QString kLogError =
    QStringLiteral("Error updating transaction log, please contact your system administrator.");

// A table that fetches no rows: its statement gets the condition "1 = 2".
class TTransLogTable final : public TVhMSTable {
protected:
    // The inherited statement is split into lines for SqlAddWhere and joined back after the
    // condition is added.
    QString SelectStatement() const override {
        return SqlAddWhere(TVhMSTable::SelectStatement().split(QLatin1Char('\n')), QStringLiteral("1 = 2"))
            .join(QLatin1Char('\n'));
    }
};

// The stop after the unexpected-type message.
struct TUnexpectedDataSet {};

// A closed copy of a query or table (connection, statement, parameters,
// macros, options) that fetches no rows; nullptr for any other kind.
std::unique_ptr<TVhMSDataSet> EmptyCopy(TVhCustomDataSet& dataSet) {
    if (auto* query = dynamic_cast<TVhCustomMSQuery*>(&dataSet)) {
        // The copy takes the original's connection, options, record-lock setting and SQL, so its
        // columns match the original's.
        auto copy = std::make_unique<TVhMSQuery>();
        copy->setObjectName(query->Name());
        copy->SetConnection(query->Connection());
        copy->Options() = query->Options();
        copy->SetRecordLocksMake(query->RecordLocksMake());
        copy->SetSQL(query->SQL());
        // A macro is copied only where the copy's statement has one of the same name; others are
        // skipped.
        for (int i = 0; i < query->MacroCount(); ++i) {
            const TVhMacro& m = query->Macros(i);
            if (TVhMacro* target = copy->FindMacro(m.Name)) {
                target->Value = m.Value;
                target->Active = m.Active;
            }
        }
        // The condition makes Open fetch no rows while the statement keeps its columns.
        copy->AddWhere(QStringLiteral("1 = 2"));
        // Each parameter of the same name takes the original's type, direction, size and value, so
        // the copy opens with the same bindings.
        for (int i = 0; i < query->Params().Count(); ++i) {
            const TVhParam& p = query->Params().Items(i);
            if (TVhParam* target = copy->FindParam(p.Name())) {
                target->SetDataType(p.DataType());
                target->SetDirection(p.Direction());
                target->SetSize(p.Size());
                target->SetValue(p.Value());
            }
        }
        return copy;
    }
    if (auto* table = dynamic_cast<TVhMSTable*>(&dataSet)) {
        // A table copy needs only the table name; TTransLogTable adds the empty condition itself.
        auto copy = std::make_unique<TTransLogTable>();
        copy->setObjectName(table->Name());
        copy->SetConnection(table->Connection());
        copy->Options() = table->Options();
        copy->SetRecordLocksMake(table->RecordLocksMake());
        copy->SetTableName(table->TableName());
        return copy;
    }
    // Any other kind gives nullptr, which WriteTransLog reports as an unexpected type.
    return nullptr;
}
} // namespace

void WriteTransLog(TVhCustomDataSet& dataSet, const TvhTransEvent& event) noexcept {
    std::unique_ptr<TVhMSDataSet> temporary;
    // Points at the caller's data set, or at the temporary copy when that one is closed; every
    // field write goes through it.
    TVhCustomDataSet* target = &dataSet;
    bool appended = false;
    try {
        // A closed data set is not opened itself, so the caller's data set keeps its state.
        if (!dataSet.Active()) {
            temporary = EmptyCopy(dataSet);
            if (!temporary) {
                UserPrompts().ShowMessage(kUnexpectedDataSet);
                // The throw only leaves the try block, so after this message the catch also shows
                // the general log error.
                throw TUnexpectedDataSet();
            }
            temporary->Open();
            target = temporary.get();
        }
        // One clock reading fills the date, time and stamp columns, so the three agree.
        const QDateTime now = Clock().Now();
        target->Append();
        // Set only after Append succeeds, so the catch cancels only a row that was really
        // appended.
        appended = true;
        auto set = [target](const char* column, const QVariant& value) {
            target->FieldByName(QLatin1String(column)).SetValue(value);
        };
        set("KEY1", event.sKEY1);
        set("KEY2", event.sKEY2);
        set("KEY3", event.sKEY3);
        set("EVENT_DATE", now);
        set("EVENT_TIME", now);
        set("EVENT_STAMP", now);
        set("EVENT", int(event.vhEVENT));
        set("EVENT_TABLE", event.sEVENT_TABLE);
        set("USER_ID", event.sUSER_ID);
        set("USER_KEY", event.sUSER_KEY);
        set("NOTE1", event.sNOTE1);
        set("NOTE2", event.sNOTE2);
        set("NOTE3", event.sNOTE3);
        set("UNIQUEKEY", NewUniqueKey());
        target->Post();
    } catch (...) {
        // A row that could not be written is dropped, so the handle is ready
        // for the next one.
        if (appended) {
            try {
                // Cancel runs only while the data set is still inserting, and its own failure is
                // swallowed.
                if (target->State() == TVhDataSetState::Insert)
                    target->Cancel();
            } catch (...) {
            }
        }
        try {
            // A failure of the error dialog is swallowed too, keeping the function noexcept.
            UserPrompts().MessageDlg(kLogError, TMsgDlgType::mtError, mbOK);
        } catch (...) {
        }
    }
    try {
        // Freed inside a guard, since an exception leaving a noexcept function would end the
        // program.
        temporary.reset();
    } catch (...) {
    }
}
