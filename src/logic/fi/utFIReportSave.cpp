#include "logic/fi/utFIReportSave.h"

#include <utility>

namespace {

const QString kKey = QStringLiteral("UNIQUEKEY");

bool SameValue(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a == b;
}

bool Editing(const TVhCustomDataSet& ds) {
    return ds.State() == TVhDataSetState::Edit || ds.State() == TVhDataSetState::Insert;
}

} // namespace

// ---------------------------------------------------------------------------
// The query of a report's rows

TFIRowQuery::TFIRowQuery(QObject* owner) : TVhMSQuery(owner) {}

QString TFIRowQuery::CurrentKey() const {
    const TVhField* key = FindField(kKey);
    if (!key || !Active() || (IsEmpty() && State() != TVhDataSetState::Insert))
        return QString();
    return key->AsString();
}

void TFIRowQuery::HoldLocks(bool hold) {
    FHold = hold;
    if (hold)
        FWritten = false;
}

void TFIRowQuery::ReleaseWrittenLock() noexcept {
    if (FHeldKey.isEmpty())
        return;
    FHeldKey.clear();
    // An edit entered under the lock owns it (Edit clears the key then).
    if (State() != TVhDataSetState::Edit)
        ReleaseLock();
}

void TFIRowQuery::Edit() {
    if (HoldsWrittenLock() && State() == TVhDataSetState::Browse && !IsEmpty()) {
        if (CurrentKey() == FHeldKey) {
            // The row this data set wrote in the save: its lock is still ours.
            TVhCustomDataSet::Edit();
            FHeldKey.clear();
            return;
        }
        ReleaseWrittenLock();
    }
    TVhMSQuery::Edit();
}

void TFIRowQuery::Post() {
    if (!FHold) {
        TVhMSQuery::Post();
        return;
    }
    const bool editing = State() == TVhDataSetState::Edit;
    const bool writing = Editing(*this);
    const QString key = CurrentKey();
    // Written once the data set has left the edit - also when a rule after
    // the write fails; a post that fails keeps the edit and its lock.
    auto settle = [&] {
        if (!writing || Editing(*this))
            return;
        FWritten = true;
        if (editing && !LockTableName().isEmpty())
            FHeldKey = key;
    };
    try {
        TVhCustomDataSet::Post();
    } catch (...) {
        settle();
        throw;
    }
    settle();
}

void TFIRowQuery::Delete() {
    if (!FHold || State() == TVhDataSetState::Insert || !Active() || IsEmpty() || !CanModify()) {
        TVhMSQuery::Delete();
        return;
    }
    const QString key = CurrentKey();
    if (HoldsWrittenLock() && FHeldKey != key)
        ReleaseWrittenLock();
    const bool editing = State() == TVhDataSetState::Edit;
    // The lock of the edit, or the one a post of this row kept, covers the delete.
    const bool held = HoldsWrittenLock();
    if (!editing && !held)
        TakeLock();
    const int rows = RecordCount();
    // Written once the row has left the data set - also when a rule after
    // the delete fails; then the lock stays until the transaction has ended.
    auto settle = [&] {
        FWritten = true;
        if (!LockTableName().isEmpty())
            FHeldKey = key;
    };
    try {
        TVhCustomDataSet::Delete();
    } catch (...) {
        if (RecordCount() < rows)
            settle();
        else if (!held && !(editing && State() == TVhDataSetState::Edit))
            ReleaseLock();
        throw;
    }
    settle();
}

void TFIRowQuery::Close() {
    TVhMSQuery::Close();
    FHeldKey.clear();
}

// ---------------------------------------------------------------------------
// The data sets before a save

TFIRowsBefore::TFIRowsBefore(const QList<TFIRowQuery*>& sets) {
    for (TFIRowQuery* q : sets) {
        TSet s;
        s.query = q;
        s.state = q->State();
        if (const TVhField* key = q->FindField(kKey);
            key && q->Active() && (!q->IsEmpty() || s.state == TVhDataSetState::Insert))
            s.key = key->AsString();
        if (Editing(*q)) {
            for (int i = 0; i < q->FieldCount(); ++i) {
                const TVhField* f = q->Fields(i);
                if (f->Kind() == TVhFieldKind::Data && f->IsUpdateColumn() && !f->ReadOnly())
                    s.values.append({f->FieldName(), f->Value()});
            }
        }
        FSets.append(s);
    }
}

void TFIRowsBefore::Restore() noexcept {
    for (const TSet& s : FSets) {
        try {
            RestoreSet(s);
        } catch (...) {
            // The database is out of reach: what can be put back is.
        }
        s.query->ReleaseWrittenLock();
    }
}

void TFIRowsBefore::RestoreSet(const TSet& s) {
    TFIRowQuery& q = *s.query;
    if (!q.Active())
        return;
    switch (s.state) {
    case TVhDataSetState::Browse:
        // A row rule may have edited (or a command deleted) a row of it.
        if (Editing(q))
            q.Cancel();
        if (q.Written() || q.HoldsWrittenLock()) {
            q.ReleaseWrittenLock();
            q.Refresh();
            if (!s.key.isEmpty())
                q.Locate(kKey, s.key);
        }
        break;
    case TVhDataSetState::Edit:
        if (q.State() == TVhDataSetState::Edit) {
            // Not posted (its post failed, or none came): only what a row
            // rule set in the save is taken back.
            PutValues(q, s.values);
            break;
        }
        if (q.State() == TVhDataSetState::Insert)
            q.Cancel();
        if ((q.IsEmpty() || q.FieldByName(kKey).AsString() != s.key) && !q.Locate(kKey, s.key))
            return;
        // The stored row (as the rollback left it) under the edit's lock,
        // then the user's values.
        q.Edit();
        PutValues(q, s.values);
        break;
    case TVhDataSetState::Insert:
        if (q.State() == TVhDataSetState::Insert) {
            PutValues(q, s.values); // not posted
            break;
        }
        if (q.State() == TVhDataSetState::Edit)
            q.Cancel();
        q.ReleaseWrittenLock();
        // The posted row went with the rollback: read the rows again and
        // insert it anew, with its key and values.
        q.Refresh();
        q.Append();
        PutValues(q, s.values);
        break;
    default:
        break;
    }
}

void TFIRowsBefore::PutValues(TFIRowQuery& q, const QList<QPair<QString, QVariant>>& values) {
    for (const auto& [name, value] : values) {
        TVhField* f = q.FindField(name);
        if (!f || f->ReadOnly() || SameValue(f->Value(), value))
            continue;
        // The value is put back, not typed: rules on a change stay quiet.
        auto onChange = std::exchange(f->OnChange, nullptr);
        try {
            f->SetValue(value);
        } catch (...) {
        }
        f->OnChange = std::move(onChange);
    }
}
