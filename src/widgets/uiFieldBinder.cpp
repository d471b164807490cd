/*
 * Binds widgets to fields of one data set, one binding per widget. Data-set signals lead to
 * UpdateControls and ShowBinding, which copy field values into the widgets. A user change in a
 * widget goes through BeginChange, which puts the data set into edit mode, and then WriteValue,
 * which sets the field. FShowing marks copies from field to widget so change handlers ignore them,
 * and FWriting marks the widget being written so the data set's own change signals do not
 * overwrite it. Line edits on non-text fields only set pending while typing and are written at
 * editingFinished or UpdateRecord.
 */
#include "widgets/uiFieldBinder.h"

#include "core/utErrors.h"
#include "core/utUserPrompts.h"
#include "db/VhDataSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {
// Used as maxLength when the field gives no size; it is QLineEdit's default maximum length, so
// such edits have no practical limit.
constexpr int kNoLimit = 32767;

// Unknown is treated as text, so such fields are also written at every keystroke rather than when
// editing finishes.
bool isTextField(const TVhField* f) {
    return f && (f->DataType() == TVhFieldType::String || f->DataType() == TVhFieldType::Memo ||
                 f->DataType() == TVhFieldType::Unknown);
}

// One item carrying data is enough for the combo to be matched by data; otherwise it is matched by
// item text.
bool comboHasItemData(const QComboBox* c) {
    for (int i = 0; i < c->count(); ++i)
        if (c->itemData(i).isValid())
            return true;
    return false;
}
} // namespace

// Without a data set no signal is connected; FieldOf then returns null, so every bound widget
// shows empty and refuses edits.
TVhFieldBinder::TVhFieldBinder(TVhCustomDataSet* dataSet, QObject* parent)
    : QObject(parent), FDataSet(dataSet) {
    if (!dataSet)
        return;
    auto update = [this] { UpdateControls(); };
    connect(dataSet, &TVhCustomDataSet::DataSetReset, this, update);
    connect(dataSet, &TVhCustomDataSet::CurrentRowChanged, this, update);
    connect(dataSet, &TVhCustomDataSet::StateChanged, this, update);
    connect(dataSet, &TVhCustomDataSet::DataChanged, this, update);
    connect(dataSet, &TVhCustomDataSet::FieldChanged, this, update);
    connect(dataSet, &TVhCustomDataSet::UpdateRecordRequested, this, [this] { UpdateRecord(); });
    // A change in another row leaves the widgets alone, since they only show the current row.
    connect(dataSet, &TVhCustomDataSet::RowChanged, this, [this](int row) {
        if (FDataSet && row == FDataSet->CurrentRow())
            UpdateControls();
    });
}

TVhFieldBinder::~TVhFieldBinder() = default;

void TVhFieldBinder::Bind(QLineEdit* edit, const QString& fieldName) {
    Add(edit, fieldName, TKind::LineEdit);
    // textEdited comes only from the user, not from setText, so ShowBinding does not trigger this
    // handler.
    connect(edit, &QLineEdit::textEdited, this, [this, edit] {
        TBinding* b = BindingOf(edit);
        if (!b || !BeginChange(*b))
            return;
        if (isTextField(FieldOf(*b)))
            WriteValue(*b);
        else
            b->pending = true;
    });
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
        TBinding* b = BindingOf(edit);
        if (b && b->pending)
            WriteValue(*b);
    });
}

void TVhFieldBinder::Bind(QPlainTextEdit* edit, const QString& fieldName) {
    Add(edit, fieldName, TKind::PlainText);
    // textChanged also fires for setPlainText, so changes made while showing, or while cutting the
    // text below, are ignored.
    connect(edit, &QPlainTextEdit::textChanged, this, [this, edit] {
        if (FShowing > 0)
            return;
        TBinding* b = BindingOf(edit);
        if (!b || !BeginChange(*b))
            return;
        const TVhField* f = FieldOf(*b);
        // Example: a String field of size 10, 12 characters typed, cursor at 12: the text is cut
        // to 10 characters and the cursor is put at 10.
        if (f && f->DataType() == TVhFieldType::String && f->Size() > 0 &&
            edit->toPlainText().size() > f->Size()) {
            // Keep the text within the field's size, the cursor where it was.
            const int pos = qMin(edit->textCursor().position(), f->Size());
            ++FShowing;
            edit->setPlainText(edit->toPlainText().left(f->Size()));
            QTextCursor c = edit->textCursor();
            c.setPosition(pos);
            edit->setTextCursor(c);
            --FShowing;
        }
        WriteValue(*b);
    });
}

void TVhFieldBinder::Bind(QComboBox* combo, const QString& fieldName) {
    Add(combo, fieldName, TKind::Combo);
    // activated is sent only for a choice made by the user, not for setCurrentIndex in
    // ShowBinding.
    connect(combo, &QComboBox::activated, this, [this, combo] {
        TBinding* b = BindingOf(combo);
        if (b && BeginChange(*b))
            WriteValue(*b);
    });
    if (combo->isEditable() && combo->lineEdit()) {
        connect(combo->lineEdit(), &QLineEdit::textEdited, this, [this, combo] {
            TBinding* b = BindingOf(combo);
            if (b && BeginChange(*b))
                WriteValue(*b);
        });
    }
}

void TVhFieldBinder::Bind(QCheckBox* box, const QString& fieldName) {
    Add(box, fieldName, TKind::CheckBox);
    connect(box, &QCheckBox::clicked, this, [this, box] {
        TBinding* b = BindingOf(box);
        if (b && BeginChange(*b))
            WriteValue(*b);
    });
}

void TVhFieldBinder::Bind(QDateEdit* edit, const QString& fieldName) {
    // A blank special-value text makes the minimum date, which stands for a null field, show as
    // empty.
    edit->setSpecialValueText(QStringLiteral(" "));
    Add(edit, fieldName, TKind::DateEdit);
    // dateChanged also fires for the setDate made in ShowBinding, hence the FShowing check.
    connect(edit, &QDateEdit::dateChanged, this, [this, edit] {
        if (FShowing > 0)
            return;
        TBinding* b = BindingOf(edit);
        if (b && BeginChange(*b))
            WriteValue(*b);
    });
}

// Unbinding first keeps at most one binding per widget, so binding again replaces the field. The
// destroyed handler also drops bindings whose pointer has already become null. The new widget
// shows its field at once.
void TVhFieldBinder::Add(QWidget* widget, const QString& fieldName, TKind kind) {
    Unbind(widget);
    FBindings.append({widget, fieldName, kind, false});
    connect(widget, &QObject::destroyed, this, [this, widget] {
        for (int i = FBindings.size() - 1; i >= 0; --i)
            if (FBindings[i].widget == widget || !FBindings[i].widget)
                FBindings.removeAt(i);
    });
    ShowBinding(FBindings.last());
}

// Disconnects every connection from the widget to the binder, the destroyed handler included; for
// a null widget it only drops bindings whose widget is gone.
void TVhFieldBinder::Unbind(QWidget* widget) {
    for (int i = FBindings.size() - 1; i >= 0; --i) {
        if (FBindings[i].widget == widget) {
            if (widget)
                disconnect(widget, nullptr, this, nullptr);
            FBindings.removeAt(i);
        }
    }
}

// The pointer points into FBindings and must not be kept past a later Add or Unbind.
TVhFieldBinder::TBinding* TVhFieldBinder::BindingOf(QWidget* widget) {
    for (TBinding& b : FBindings)
        if (b.widget == widget)
            return &b;
    return nullptr;
}

// Null when there is no data set, the data set is inactive or it has no such field; callers treat
// null as nothing to show or write.
TVhField* TVhFieldBinder::FieldOf(const TBinding& b) const {
    if (!FDataSet || !FDataSet->Active())
        return nullptr;
    return FDataSet->FindField(b.fieldName);
}

void TVhFieldBinder::UpdateControls() {
    for (TBinding& b : FBindings)
        ShowBinding(b);
}

void TVhFieldBinder::UpdateRecord() {
    for (TBinding& b : FBindings)
        if (b.pending)
            WriteValue(b);
}

// The widget being written is skipped, so the field change it causes does not reset the user's
// text or cursor.
void TVhFieldBinder::ShowBinding(TBinding& b) {
    QWidget* w = b.widget;
    if (!w || w == FWriting)
        return;
    // Text typed but not yet written stays while the record is edited.
    if (b.pending && FDataSet &&
        (FDataSet->State() == TVhDataSetState::Edit || FDataSet->State() == TVhDataSetState::Insert))
        return;
    const TVhField* f = FieldOf(b);
    // With no current row the widget is shown empty; it stays editable when the field allows it.
    const bool hasRecord = f && FDataSet->CurrentRow() >= 0;
    const bool editable = f && !f->ReadOnly() && !FDataSet->ReadOnly();
    const QString text = hasRecord ? f->AsString() : QString();
    // pending is cleared because the widget now holds the field's value again.
    ++FShowing;
    b.pending = false;
    switch (b.kind) {
    case TKind::LineEdit: {
        auto* e = static_cast<QLineEdit*>(w);
        e->setMaxLength(f && f->DataType() == TVhFieldType::String && f->Size() > 0 ? f->Size() : kNoLimit);
        if (e->text() != text)
            e->setText(text);
        e->setReadOnly(!editable);
        break;
    }
    case TKind::PlainText: {
        auto* e = static_cast<QPlainTextEdit*>(w);
        if (e->toPlainText() != text)
            e->setPlainText(text);
        e->setReadOnly(!editable);
        break;
    }
    case TKind::Combo: {
        auto* c = static_cast<QComboBox*>(w);
        int index = -1;
        if (hasRecord)
            index = comboHasItemData(c) ? c->findData(f->Value()) : c->findText(text);
        if (index >= 0)
            c->setCurrentIndex(index);
        else if (c->isEditable())
            c->setEditText(text);
        else
            c->setCurrentIndex(-1);
        if (c->isEditable() && c->lineEdit())
            c->lineEdit()->setMaxLength(
                f && f->DataType() == TVhFieldType::String && f->Size() > 0 ? f->Size() : kNoLimit);
        c->setEnabled(editable);
        break;
    }
    case TKind::CheckBox: {
        auto* c = static_cast<QCheckBox*>(w);
        bool checked = false;
        // A value that does not convert is shown unchecked rather than raising an error out of the
        // display.
        try {
            checked = hasRecord && f->AsBoolean();
        } catch (const Exception&) {
        }
        c->setChecked(checked);
        c->setEnabled(editable);
        break;
    }
    case TKind::DateEdit: {
        auto* e = static_cast<QDateEdit*>(w);
        QDate d;
        try {
            d = hasRecord ? f->AsDateTime().date() : QDate();
        } catch (const Exception&) {
        }
        // A null field, or one that does not convert to a date, shows the minimum date, which is
        // blank.
        e->setDate(d.isValid() ? d : e->minimumDate());
        e->setReadOnly(!editable);
        break;
    }
    }
    --FShowing;
}

// An installed OnError replaces the message box.
void TVhFieldBinder::Failed(const QString& message) {
    if (OnError)
        OnError(message);
    else
        UserPrompts().MessageDlg(message, TMsgDlgType::mtError, mbOK);
}

// A read-only or missing field refuses the change and redisplays the widget, which takes back what
// the user did. While Edit() runs, FWriting keeps the changed widget from being reset by the data
// set's signals. After a failure every widget shows the fields again. The result is true only when
// the data set ends up in Edit or Insert state.
bool TVhFieldBinder::BeginChange(TBinding& b) {
    TVhField* f = FieldOf(b);
    if (!f || f->ReadOnly() || FDataSet->ReadOnly()) {
        ShowBinding(b);
        return false;
    }
    if (FDataSet->State() == TVhDataSetState::Browse) {
        FWriting = b.widget;
        try {
            FDataSet->Edit();
        } catch (const Exception& e) {
            FWriting = nullptr;
            Failed(e.Message());
            UpdateControls();
            return false;
        } catch (const std::exception& e) {
            FWriting = nullptr;
            Failed(QString::fromUtf8(e.what()));
            UpdateControls();
            return false;
        }
        FWriting = nullptr;
    }
    return FDataSet->State() == TVhDataSetState::Edit || FDataSet->State() == TVhDataSetState::Insert;
}

// FWriting stays set during the field setter, so ShowBinding skips this widget for the signals the
// setter causes.
void TVhFieldBinder::WriteValue(TBinding& b) {
    TVhField* f = FieldOf(b);
    QWidget* w = b.widget;
    if (!f || !w)
        return;
    FWriting = w;
    try {
        switch (b.kind) {
        case TKind::LineEdit:
            f->SetAsString(static_cast<QLineEdit*>(w)->text());
            break;
        case TKind::PlainText:
            f->SetAsString(static_cast<QPlainTextEdit*>(w)->toPlainText());
            break;
        case TKind::Combo: {
            auto* c = static_cast<QComboBox*>(w);
            const int i = c->currentIndex();
            // Item data is used only while the shown text still equals the item's text. Example:
            // an item "Red" with data 1 is chosen and then "Redx" is typed, so the text "Redx" is
            // written.
            if (i >= 0 && c->itemData(i).isValid() && c->itemText(i) == c->currentText())
                f->SetValue(c->itemData(i));
            else if (i < 0 && !c->isEditable())
                f->Clear(); // a drop-down cleared by the user: no value
            else
                f->SetAsString(c->currentText());
            break;
        }
        case TKind::CheckBox:
            f->SetAsBoolean(static_cast<QCheckBox*>(w)->isChecked());
            break;
        case TKind::DateEdit: {
            auto* e = static_cast<QDateEdit*>(w);
            // The minimum date stands for null, matching what ShowBinding shows for a null field.
            if (e->date() == e->minimumDate()) {
                f->Clear();
            } else {
                // An existing time of day is kept and only the date is changed; a field with no
                // valid date gets midnight.
                const QDateTime old = f->IsNull() ? QDateTime() : f->AsDateTime();
                f->SetAsDateTime(QDateTime(e->date(), old.isValid() ? old.time() : QTime(0, 0)));
            }
            break;
        }
        }
        b.pending = false;
    } catch (const Exception& e) {
        FWriting = nullptr;
        b.pending = false;
        Failed(e.Message());
        ShowBinding(b);
        return;
    }
    FWriting = nullptr;
}
