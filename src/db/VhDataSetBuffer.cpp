// The row buffer of the data sets: rows fetched and converted once, kept in
// chunks; the view of the rows that pass the client filter; navigation,
// bookmarks, locate and lookup over that view.

#include "db/VhDataSetPrivate.h"

#include <QSqlError>
#include <QSqlQuery>
#include <limits>

// ===========================================================================
// Rows

QVariant* TVhCustomDataSet::Row(int slot) const {
    // Maps a slot to its chunk and offset: a slot of 2 * VhDataSetChunkRows + 3 lands in chunk 2,
    // with its values starting 3 * FColumns QVariants into that chunk. Chunks are never moved once
    // allocated, so pointers such as FCur stay valid while more rows are appended.
    return FChunks[size_t(slot / VhDataSetChunkRows)] + size_t(slot % VhDataSetChunkRows) * size_t(FColumns);
}

// A new row; its values are constructed by the caller when `construct` is
// false (the fetch builds them in place from the query).
int TVhCustomDataSet::NewSlot(bool construct) {
    // A chunk is allocated whenever the slot count is a multiple of the chunk size, including the
    // very first slot. The memory is raw, with no QVariant constructed in it, and each row has
    // room for at least one value even when FColumns is 0.
    if (FSlotCount % VhDataSetChunkRows == 0) {
        const size_t bytes = sizeof(QVariant) * size_t(VhDataSetChunkRows) * size_t(qMax(FColumns, 1));
        FChunks.push_back(static_cast<QVariant*>(::operator new(bytes)));
    }
    // FCalcValid holds one entry per slot, starting at 0, and stays the same length as FSlotCount.
    FCalcValid.push_back(0);
    const int slot = FSlotCount++;
    // When construct is false, the caller must placement-construct all FColumns values of the
    // slot, because FreeRows destroys every column of every slot.
    if (construct) {
        QVariant* row = Row(slot);
        for (int c = 0; c < FColumns; ++c)
            new (row + c) QVariant();
    }
    return slot;
}

void TVhCustomDataSet::FreeRows() {
    // The values must be destroyed one by one before their chunks are released, since operator
    // delete runs no destructors on the raw memory.
    for (int slot = 0; slot < FSlotCount; ++slot) {
        QVariant* row = Row(slot);
        for (int c = 0; c < FColumns; ++c)
            row[c].~QVariant();
    }
    for (QVariant* chunk : FChunks)
        ::operator delete(chunk);
    FChunks.clear();
    FSlotCount = 0;
    FCalcValid.clear();
}

// Incrementing FGeneration stops bookmarks taken before this call from resolving by slot number.
// They can then be found again only through their unique-key text.
void TVhCustomDataSet::ClearBuffer() {
    FreeRows();
    FRows.clear();
    FView.clear();
    FPos = -1;
    FSlot = -1;
    FCur = nullptr;
    FBof = FEof = true;
    FOldValues.clear();
    FAssigned.clear();
    ++FGeneration;
}

// Converts a fetched value (not null) to the stored form of its field, in place.
void TVhCustomDataSet::ConvertFetched(QVariant& v, TConverter& cv) {
    // Each converter belongs to one column and carries per-fetch caches, which is why it is passed
    // by non-const reference.
    const int id = v.typeId();
    switch (cv.kind) {
    case TConverter::AsIs:
        return;
    case TConverter::Text:
        if (id != QMetaType::QString)
            v = v.toString();
        return;
    // Trailing blanks are trimmed only when the last character is a space, so most values are not
    // copied. With sharing on, text equal to one of the kRecent most recently stored strings is
    // replaced by that stored string, so repeated values share one buffer.
    case TConverter::String: {
        if (id != QMetaType::QString)
            v = v.toString();
        const QString& s = *static_cast<const QString*>(v.constData());
        if (cv.trim && !s.isEmpty() && s.back() == u' ') {
            QString t = s;
            VhTrimRightBlanks(t);
            v = std::move(t);
        }
        if (!cv.share)
            return;
        const QString& text = *static_cast<const QString*>(v.constData());
        ++cv.tried;
        for (const QString& r : cv.recent) {
            // The size comparison is a cheap test before the full text comparison.
            if (r.size() == text.size() && r == text) {
                ++cv.shared;
                if (!r.isSharedWith(text))
                    v = QVariant(r);
                return;
            }
        }
        // The recent strings form a ring, and a new text overwrites the oldest entry.
        cv.recent[cv.next] = text;
        cv.next = (cv.next + 1) % TConverter::kRecent;
        // This is checked only once, at exactly 512 tries. If fewer than 256 of those hit, sharing
        // is switched off and the ring is emptied for the rest of the fetch.
        if (cv.tried == 512 && cv.shared < cv.tried / 2) {
            cv.share = false;
            for (QString& r : cv.recent)
                r.clear();
        }
        return;
    }
    // A qlonglong is narrowed to int only when it fits: 42 becomes an int, while 5000000000 stays
    // a qlonglong. Other types go through toLongLong and are left unchanged if that fails.
    case TConverter::Integer:
        if (id == QMetaType::Int)
            return;
        if (id == QMetaType::LongLong) {
            const qlonglong x = *static_cast<const qlonglong*>(v.constData());
            if (x >= std::numeric_limits<int>::min() && x <= std::numeric_limits<int>::max())
                v = QVariant(int(x));
            return;
        }
        {
            bool ok = false;
            const qlonglong x = v.toLongLong(&ok);
            if (ok)
                v = x >= std::numeric_limits<int>::min() && x <= std::numeric_limits<int>::max()
                        ? QVariant(int(x))
                        : QVariant(x);
        }
        return;
    case TConverter::BigInt:
        // Values that cannot be converted become 0 here, because the result of toLongLong is not
        // checked.
        if (id != QMetaType::LongLong)
            v = QVariant(v.toLongLong());
        return;
    case TConverter::Boolean:
        if (id == QMetaType::Bool)
            return;
        // Any numeric value maps to true when it is non-zero. Text goes through VhTextToBool and
        // is left as it is when it is not recognized.
        if (id == QMetaType::LongLong) {
            v = QVariant(*static_cast<const qlonglong*>(v.constData()) != 0);
        } else if (id == QMetaType::Int) {
            v = QVariant(*static_cast<const int*>(v.constData()) != 0);
        } else if (VhIsNumericType(id)) {
            v = QVariant(v.toLongLong() != 0);
        } else {
            bool ok = false;
            const bool b = VhTextToBool(v.toString(), ok);
            if (ok)
                v = QVariant(b);
        }
        return;
    case TConverter::DateTime:
        if (id == QMetaType::QString) {
            // SQLite's text.  Making a local date-time is the costly part:
            // dates without a time (most of the program's) are made once per
            // day, others once per repeated text.
            const QString& s = *static_cast<const QString*>(v.constData());
            TVhIsoParts p;
            QDateTime dt;
            // A repeat of the previous text that had a time is served from the converter's
            // single-entry cache.
            if (s == cv.lastText && cv.lastValue.isValid()) {
                v = cv.lastValue;
            } else if (VhParseIsoParts(s, p) && p.Midnight()) {
                const QDate date(p.y, p.mo, p.d);
                const qint64 day = date.toJulianDay();
                auto it = FMidnights.constFind(day);
                // The midnight cache is keyed by Julian day and belongs to the data set, so all
                // columns share it. It is emptied once it grows past 20000 days, which bounds its
                // size.
                if (it == FMidnights.constEnd()) {
                    if (FMidnights.size() > 20000)
                        FMidnights.clear();
                    // If the parsed parts do not form a valid date, the original text value is
                    // cached and stored unchanged.
                    it = FMidnights.insert(day, date.isValid() ? QVariant(QDateTime(date, QTime(0, 0))) : v);
                }
                v = *it;
            } else if (VhPartsToDateTime(p, dt) || VhParseIsoDateTime(s, dt)) {
                cv.lastText = s;
                cv.lastValue = QVariant(dt);
                v = cv.lastValue;
            } else if (s.isEmpty()) {
                v = QVariant();
            } else {
                bool ok = false;
                const QDateTime other = VhTextToDateTime(s, ok);
                if (ok)
                    v = QVariant(other);
            }
        } else if (id == QMetaType::QDate) {
            // A QDate is stored as a QDateTime at midnight, matching the form produced from text.
            v = QVariant(QDateTime(v.toDate(), QTime(0, 0)));
        }
        return;
    case TConverter::Float:
        if (id != QMetaType::Double)
            v = QVariant(v.toDouble());
        return;
    case TConverter::Bytes:
        if (id != QMetaType::QByteArray)
            v = QVariant(v.toByteArray());
        return;
    }
}

// Unlike FetchAll, this assigns into values that are already constructed. It fills only the data
// columns and leaves the calculated columns as they were.
void TVhCustomDataSet::ConvertRow(QSqlQuery& query, QVariant* row) {
    for (int c = 0; c < FDataColumns; ++c) {
        row[c] = query.value(c);
        if (!row[c].isNull())
            ConvertFetched(row[c], FConverters[size_t(c)]);
    }
}

// Rows are appended to FRows and existing rows are kept. FView is not updated here.
void TVhCustomDataSet::FetchAll(QSqlQuery& query) {
    TConverter* converters = FConverters.data();
    while (query.next()) {
        // Values are built in place, each converted to its field's type.
        const int slot = NewSlot(false);
        QVariant* row = Row(slot);
        for (int c = 0; c < FDataColumns; ++c)
            new (row + c) QVariant(query.value(c));
        for (int c = FDataColumns; c < FColumns; ++c)
            new (row + c) QVariant();
        // Conversion runs only after the whole row is constructed, and null values skip it.
        for (int c = 0; c < FDataColumns; ++c)
            if (!row[c].isNull())
                ConvertFetched(row[c], converters[c]);
        FRows.push_back(slot);
    }
    // A query error is reported after the loop, so rows fetched before it remain in FRows.
    if (query.lastError().isValid())
        DatabaseError(query.lastError().text());
    query.finish();
    // The caches of converted dates are only kept for one fetch.
    FMidnights.clear();
    // The converter caches are reset for the next fetch. Sharing is re-enabled only for String
    // converters.
    for (TConverter& cv : FConverters) {
        cv.lastText.clear();
        cv.lastValue = QVariant();
        for (QString& r : cv.recent)
            r.clear();
        cv.tried = cv.shared = cv.next = 0;
        cv.share = cv.kind == TConverter::String;
    }
}

// ===========================================================================
// Navigation

void TVhCustomDataSet::SetPosition(int pos) {
    // Any position outside the view, including -1, leaves no current row. FBof and FEof are not
    // touched here; each caller sets them.
    FPos = pos;
    if (pos >= 0 && size_t(pos) < FView.size()) {
        FSlot = FView[size_t(pos)];
        FCur = Row(FSlot);
    } else {
        FPos = -1;
        FSlot = -1;
        FCur = nullptr;
    }
}

void TVhCustomDataSet::First() {
    if (!Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed data set."));
    CheckBrowseMode();
    if (BeforeScroll)
        BeforeScroll(*this);
    // On an empty view there is no current row, and FBof and FEof are both true.
    SetPosition(FView.empty() ? -1 : 0);
    FBof = true;
    FEof = FView.empty();
    if (AfterScroll)
        AfterScroll(*this);
    NotifyCurrent();
}

void TVhCustomDataSet::Last() {
    if (!Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed data set."));
    CheckBrowseMode();
    if (BeforeScroll)
        BeforeScroll(*this);
    // On an empty view the position becomes -1, and FBof and FEof are both true.
    SetPosition(int(FView.size()) - 1);
    FEof = true;
    FBof = FView.empty();
    if (AfterScroll)
        AfterScroll(*this);
    NotifyCurrent();
}

void TVhCustomDataSet::Next() {
    MoveBy(1);
}
void TVhCustomDataSet::Prior() {
    MoveBy(-1);
}

// Returns the number of rows actually moved. With 5 rows at FPos 3, MoveBy(4) finds avail = 1,
// moves 1 and sets FEof. At FPos 2, MoveBy(-5) moves -2 and sets FBof. If a move is clipped to 0,
// the flag is still set, AfterScroll still runs and NotifyCurrent is skipped.
int TVhCustomDataSet::MoveBy(int distance) {
    if (!Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed data set."));
    CheckBrowseMode();
    if (distance == 0)
        return 0;
    if (BeforeScroll)
        BeforeScroll(*this);
    int moved = 0;
    if ((distance > 0 && !FEof) || (distance < 0 && !FBof)) {
        const int count = int(FView.size());
        if (distance > 0) {
            const int avail = count - 1 - FPos;
            if (distance > avail) {
                moved = avail;
                FEof = true;
            } else {
                moved = distance;
                FEof = false;
            }
            if (moved > 0)
                FBof = false;
        } else {
            const int avail = FPos;
            if (-distance > avail) {
                moved = -avail;
                FBof = true;
            } else {
                moved = distance;
                FBof = false;
            }
            if (moved < 0)
                FEof = false;
        }
        if (moved != 0)
            SetPosition(FPos + moved);
        if (AfterScroll)
            AfterScroll(*this);
        if (moved != 0)
            NotifyCurrent();
    }
    return moved;
}

void TVhCustomDataSet::SetRecNo(int recNo) {
    if (!Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed data set."));
    CheckBrowseMode();
    if (FView.empty())
        return;
    // The record number is 1-based and clamped to the view: with 5 rows, SetRecNo(9) goes to index
    // 4 and SetRecNo(0) to index 0. No scroll events fire when the target is already current.
    const int target = qBound(1, recNo, int(FView.size())) - 1;
    if (target == FPos)
        return;
    if (BeforeScroll)
        BeforeScroll(*this);
    SetPosition(target);
    FBof = FEof = false;
    if (AfterScroll)
        AfterScroll(*this);
    NotifyCurrent();
}

// Linear search of the filtered view, returning -1 when the slot is hidden or absent.
int TVhCustomDataSet::ViewIndexOfSlot(int slot) const {
    for (size_t i = 0; i < FView.size(); ++i)
        if (FView[i] == slot)
            return int(i);
    return -1;
}

// Linear search over all fetched rows, regardless of the filter.
int TVhCustomDataSet::RowsIndexOfSlot(int slot) const {
    for (size_t i = 0; i < FRows.size(); ++i)
        if (FRows[i] == slot)
            return int(i);
    return -1;
}

// Returns an empty bookmark when the data set is inactive or has no current row. The unique-key
// text lets the bookmark be resolved again after ClearBuffer has changed the generation.
TVhBookmark TVhCustomDataSet::GetBookmark() const {
    TVhBookmark b;
    if (!Active() || !FCur)
        return b;
    b.slot = FSlot;
    b.generation = FGeneration;
    if (FUniqueKeyField)
        b.uniqueKey = FCur[FUniqueKeyField->FColumn].toString();
    return b;
}

// The slot is trusted only within the same generation. Otherwise the view is scanned for a row
// whose unique-key text is equal. Rows hidden by the filter never count as valid.
bool TVhCustomDataSet::BookmarkValid(const TVhBookmark& bookmark) const {
    if (!Active() || bookmark.IsEmpty())
        return false;
    if (bookmark.generation == FGeneration && bookmark.slot >= 0 && ViewIndexOfSlot(bookmark.slot) >= 0)
        return true;
    if (!bookmark.uniqueKey.isEmpty() && FUniqueKeyField) {
        for (int slot : FView)
            if (Row(slot)[FUniqueKeyField->FColumn].toString() == bookmark.uniqueKey)
                return true;
    }
    return false;
}

void TVhCustomDataSet::GotoBookmark(const TVhBookmark& bookmark) {
    if (!Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed data set."));
    CheckBrowseMode();
    // The bookmark is resolved the same way as in BookmarkValid. A failure is reported before any
    // scroll event fires.
    int pos = -1;
    if (bookmark.generation == FGeneration && bookmark.slot >= 0)
        pos = ViewIndexOfSlot(bookmark.slot);
    if (pos < 0 && !bookmark.uniqueKey.isEmpty() && FUniqueKeyField) {
        for (size_t i = 0; i < FView.size(); ++i)
            if (Row(FView[i])[FUniqueKeyField->FColumn].toString() == bookmark.uniqueKey) {
                pos = int(i);
                break;
            }
    }
    if (pos < 0)
        DatabaseError(QStringLiteral("Record not found."));
    if (BeforeScroll)
        BeforeScroll(*this);
    SetPosition(pos);
    FBof = FEof = false;
    if (AfterScroll)
        AfterScroll(*this);
    NotifyCurrent();
}

// Splits on ';', skips empty parts and trims each name, so "A; B;" yields fields A and B.
QList<TVhField*> TVhCustomDataSet::FieldList(const QString& names) const {
    QList<TVhField*> list;
    for (const QString& n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        list << &FieldByName(n.trimmed());
    return list;
}

namespace {
// A null or invalid search value matches only a null or invalid field value. The partial and case
// options affect only the text types. Other types convert the search value to the field's type,
// and a conversion failure counts as no match.
bool valueMatches(const QVariant& a, const QVariant& b, TVhFieldType type, TVhLocateOptions options) {
    const bool bNull = !b.isValid() || b.isNull();
    if (bNull)
        return a.isNull() || !a.isValid();
    if (a.isNull() || !a.isValid())
        return false;
    const Qt::CaseSensitivity cs =
        options.testFlag(loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    switch (type) {
    case TVhFieldType::String:
    case TVhFieldType::Memo:
    case TVhFieldType::Unknown: {
        const QString sa = a.toString();
        const QString sb = b.toString();
        if (options.testFlag(loPartialKey))
            return sa.startsWith(sb, cs);
        return sa.compare(sb, cs) == 0;
    }
    default:
        try {
            return VhSameValue(a, TVhField::ConvertValue(b, type, 0, QString()));
        } catch (const EConvertError&) {
            return false;
        }
    }
}
} // namespace

// Missing search values count as null: with keys "A;B" and a single value, B must be null.
// Calculated fields are computed through EnsureCalcFields before they are read.
bool TVhCustomDataSet::RowMatches(int slot, const QList<TVhField*>& fields, const QVariantList& values,
                                  TVhLocateOptions options) {
    QVariant* row = Row(slot);
    for (int i = 0; i < fields.size(); ++i) {
        const TVhField* f = fields[i];
        if (f->FKind != TVhFieldKind::Data)
            EnsureCalcFields(slot);
        if (!valueMatches(row[f->FColumn], i < values.size() ? values[i] : QVariant(), f->FDataType, options))
            return false;
    }
    return true;
}

bool TVhCustomDataSet::Locate(const QString& keyFields, const QVariant& keyValues, TVhLocateOptions options) {
    if (!Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed data set."));
    CheckBrowseMode();
    const QList<TVhField*> fields = FieldList(keyFields);
    // A list is split into separate values only when more than one field is named. With one field,
    // the whole variant, even a list, is the single search value.
    const QVariantList values = fields.size() > 1 && keyValues.typeId() == QMetaType::QVariantList
                                    ? keyValues.toList()
                                    : QVariantList{keyValues};
    // The first match in view order becomes current. If nothing matches, false is returned and no
    // scroll events fire.
    for (size_t i = 0; i < FView.size(); ++i) {
        if (!RowMatches(FView[i], fields, values, options))
            continue;
        if (BeforeScroll)
            BeforeScroll(*this);
        SetPosition(int(i));
        FBof = FEof = false;
        if (AfterScroll)
            AfterScroll(*this);
        NotifyCurrent();
        return true;
    }
    return false;
}

// Lookup leaves the current row and position unchanged and fires no scroll events. It uses exact,
// case-sensitive matching. One result field gives a plain value, several give a list, and no match
// or an inactive set gives a null QVariant.
QVariant TVhCustomDataSet::Lookup(const QString& keyFields, const QVariant& keyValues,
                                  const QString& resultFields) {
    if (!Active())
        return QVariant();
    const QList<TVhField*> fields = FieldList(keyFields);
    const QList<TVhField*> results = FieldList(resultFields);
    const QVariantList values = fields.size() > 1 && keyValues.typeId() == QMetaType::QVariantList
                                    ? keyValues.toList()
                                    : QVariantList{keyValues};
    for (int slot : FView) {
        if (!RowMatches(slot, fields, values, {}))
            continue;
        QVariantList out;
        for (TVhField* r : results) {
            if (r->FKind != TVhFieldKind::Data)
                EnsureCalcFields(slot);
            out << Row(slot)[r->FColumn];
        }
        return out.size() == 1 ? out.first() : QVariant(out);
    }
    return QVariant();
}

// ===========================================================================
// Filter

void TVhCustomDataSet::SetFilter(const QString& text) {
    // The text is parsed before any state changes. When the data set is inactive or unfiltered,
    // the new filter is only stored and used later.
    TFilterExpression parsed = TFilterExpression::Parse(text, FFilterOptions);
    if (Active() && FFiltered) {
        CheckBrowseMode();
        const TFilterExpression old = FFilter;
        const QString oldText = FFilterText;
        FFilter = parsed;
        FFilterText = text;
        ResetStarted();
        try {
            // If the rebuild throws, the previous filter and text are restored and the view is
            // rebuilt from them. The set is positioned on its first row and the error is rethrown.
            RebuildView();
        } catch (...) {
            FFilter = old;
            FFilterText = oldText;
            RebuildView();
            SetPosition(FView.empty() ? -1 : 0);
            ResetFinished();
            throw;
        }
        SetPosition(FView.empty() ? -1 : 0);
        FBof = true;
        FEof = FView.empty();
        ResetFinished();
        return;
    }
    FFilter = parsed;
    FFilterText = text;
}

// Toggling on an inactive set only records the flag. When active, a failed rebuild reverts the
// flag and rebuilds the old view before rethrowing.
void TVhCustomDataSet::SetFiltered(bool filtered) {
    if (FFiltered == filtered)
        return;
    if (!Active()) {
        FFiltered = filtered;
        return;
    }
    CheckBrowseMode();
    ResetStarted();
    FFiltered = filtered;
    try {
        RebuildView();
    } catch (...) {
        FFiltered = !filtered;
        RebuildView();
        SetPosition(FView.empty() ? -1 : 0);
        ResetFinished();
        throw;
    }
    SetPosition(FView.empty() ? -1 : 0);
    FBof = true;
    FEof = FView.empty();
    ResetFinished();
}

// The options are applied to the stored filter. Unlike SetFilter, this runs no CheckBrowseMode and
// has no rollback.
void TVhCustomDataSet::SetFilterOptions(TFilterOptions options) {
    FFilterOptions = options;
    FFilter.SetOptions(options);
    if (Active() && FFiltered) {
        ResetStarted();
        RebuildView();
        SetPosition(FView.empty() ? -1 : 0);
        FBof = true;
        FEof = FView.empty();
        ResetFinished();
    }
}

// The expression is evaluated first, reading field values by bound index. OnFilterRecord runs only
// for rows that pass the expression.
bool TVhCustomDataSet::PassesFilter(int slot) {
    if (!FFiltered)
        return true;
    if (!FFilter.IsEmpty()) {
        QVariant* row = Row(slot);
        const bool ok = FFilter.EvaluateBound([&](int i) -> QVariant {
            const TVhField* f = FFields[size_t(i)];
            if (f->FKind != TVhFieldKind::Data)
                EnsureCalcFields(slot);
            return row[f->FColumn];
        });
        if (!ok)
            return false;
    }
    if (OnFilterRecord) {
        // FCalcRow and FCalcSlot point at the tested row while the handler runs. They are restored
        // afterwards, and also when it throws.
        QVariant* savedRow = FCalcRow;
        const int savedSlot = FCalcSlot;
        FCalcRow = Row(slot);
        FCalcSlot = slot;
        bool ok = false;
        try {
            ok = OnFilterRecord(*this);
        } catch (...) {
            FCalcRow = savedRow;
            FCalcSlot = savedSlot;
            throw;
        }
        FCalcRow = savedRow;
        FCalcSlot = savedSlot;
        return ok;
    }
    return true;
}

// With no expression and no handler, the view is a copy of all rows in fetch order. Otherwise
// field names are bound first, and the view is built into a local vector so that FView stays
// intact if a filter throws.
void TVhCustomDataSet::RebuildView() {
    if (!FFiltered || (FFilter.IsEmpty() && !OnFilterRecord)) {
        FView = FRows;
        return;
    }
    if (!FFilter.IsEmpty())
        FFilter.BindFields(FieldNames());
    std::vector<int> view;
    view.reserve(FRows.size());
    for (int slot : FRows)
        if (PassesFilter(slot))
            view.push_back(slot);
    FView = std::move(view);
}
