#pragma once
// Ties edit widgets to the fields of a data set.
//
// A bound widget shows its field in the data set's current record and follows
// every change of it (scrolling, refresh, values set in code).  When the user
// changes the widget, the data set enters edit mode (which takes the record's
// lock; on an empty data set it inserts) and the field takes the new value:
// string fields at every keystroke, other fields when the widget's edit is
// finished.  A line edit accepts no more characters than the field's size;
// read-only fields (and widgets of a read-only or closed data set) cannot be
// edited.  An error while entering edit mode or setting the value (a record
// locked by someone else, a value that does not convert) is shown through the
// program's prompt interface and the widget shows the field's value again.
//
//   QLineEdit       text; field size = maxLength
//   QPlainTextEdit  text (memo); cut to the field size when it has one
//   QComboBox       the current item's data when the items carry data, else
//                   its text; an editable combo's typed text; no current
//                   item in a drop-down list: null
//   QCheckBox       boolean
//   QDateEdit       date; the minimum date (shown blank) stands for null

#include "db/VhDataSet.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

class TVhFieldBinder : public QObject {
    Q_OBJECT

public:
    explicit TVhFieldBinder(TVhCustomDataSet* dataSet, QObject* parent = nullptr);
    ~TVhFieldBinder() override;

    TVhCustomDataSet* DataSet() const { return FDataSet; }

    void Bind(QLineEdit* edit, const QString& fieldName);
    void Bind(QPlainTextEdit* edit, const QString& fieldName);
    void Bind(QComboBox* combo, const QString& fieldName);
    void Bind(QCheckBox* box, const QString& fieldName);
    void Bind(QDateEdit* edit, const QString& fieldName);
    void Unbind(QWidget* widget);

    // Shows the current record in every bound widget.
    void UpdateControls();
    // Writes the pending text of every bound widget to its field (for
    // fields that are written when their edit finishes).
    void UpdateRecord();

    // Shows an error; by default through the program's prompt interface.
    std::function<void(const QString& message)> OnError;

private:
    enum class TKind { LineEdit, PlainText, Combo, CheckBox, DateEdit };
    struct TBinding {
        QPointer<QWidget> widget;
        QString fieldName;
        TKind kind;
        bool pending = false; // typed text not yet written to the field
    };

    void Add(QWidget* widget, const QString& fieldName, TKind kind);
    TVhField* FieldOf(const TBinding& b) const;
    TBinding* BindingOf(QWidget* widget);
    void ShowBinding(TBinding& b);
    // Puts the data set into edit mode; false (after showing the error) when
    // that failed.
    bool BeginChange(TBinding& b);
    void WriteValue(TBinding& b);
    void Failed(const QString& message);

    QPointer<TVhCustomDataSet> FDataSet;
    QList<TBinding> FBindings;
    QWidget* FWriting = nullptr; // the widget whose change is being written
    int FShowing = 0;            // > 0 while widgets are set from the fields
};
