/*
 * A drop-down that narrows the shared choice table to its own group while it holds the focus and
 * gives the table back when it loses it. Narrowing() records the one drop-down that narrowed last:
 * ChoiceEnter sets it and ChoiceExit clears it, so IsNarrowing can tell a return from the own list
 * or another window from a fresh entry. The destructor exits when the dying box is still the
 * narrowing one, so the table does not stay narrowed.
 */
#include "ui/mni/uiChoiceLookup.h"

#include "db/VhDataSet.h"
#include "logic/mni/utChoices.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace {
// The drop-down that narrowed the choice table last and has not left since.
QPointer<TVhChoiceLookupComboBox>& Narrowing() {
    // A QPointer, so it reads null once that drop-down is destroyed.
    static QPointer<TVhChoiceLookupComboBox> p;
    return p;
}
} // namespace

TVhChoiceLookupComboBox::TVhChoiceLookupComboBox(int choiceGroup, QWidget* parent)
    : TVhLookupComboBox(parent), FChoiceGroup(choiceGroup) {}

TVhChoiceLookupComboBox::~TVhChoiceLookupComboBox() {
    if (Narrowing() == this)
        ChoiceExit();
}

void TVhChoiceLookupComboBox::SetChoiceSource(TVhCustomDataSet* choices) {
    SetListSource(choices, QStringLiteral("ChoiceID"), {{QStringLiteral("LongDescr"), 0, QString()}});
}

void TVhChoiceLookupComboBox::SetDropDownRows(int rows) {
    FDropDownRows = rows;
    // With -1 Qt's row count stays; the -1 is still stored so ChoiceEnter passes it on to be
    // sized.
    if (rows >= 0)
        setMaxVisibleItems(rows);
}

void TVhChoiceLookupComboBox::SetDropDownWidth(int width) {
    FDropDownWidth = width;
    if (width >= 0)
        view()->setMinimumWidth(width);
}

bool TVhChoiceLookupComboBox::IsNarrowing() const {
    // Also requires the list to be the data set ChoiceLookupEnter narrowed, so a changed list
    // source counts as not narrowing.
    return Narrowing() == this && ListDataSet() && ChoiceLookupDataSet() == ListDataSet();
}

void TVhChoiceLookupComboBox::ChoiceEnter() {
    TVhCustomDataSet* list = ListDataSet();
    if (!list)
        return;
    TChoiceLookupGeometry g;
    g.DropDownRows = FDropDownRows;
    g.DropDownWidth = FDropDownWidth;
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    // 0 when no screen is known.
    g.ScreenHeight = s ? s->geometry().height() : 0;
    g.FontHeight = QFontInfo(font()).pixelSize();
    g.Width = width();
    g.Height = height();
    const QFontMetrics fm(font());
    // The metrics are captured by value, so the function stays valid after ChoiceEnter returns.
    g.TextWidth = [fm](const QString& text) { return fm.horizontalAdvance(text); };
    ChoiceLookupEnter(*list, FChoiceGroup, g);
    Narrowing() = this;
    // Values that ChoiceLookupEnter changed are applied and stored, so later entries keep them.
    if (g.DropDownRows != FDropDownRows)
        SetDropDownRows(g.DropDownRows);
    if (g.DropDownWidth != FDropDownWidth)
        SetDropDownWidth(g.DropDownWidth);
}

void TVhChoiceLookupComboBox::ChoiceExit() {
    if (Narrowing() == this)
        Narrowing() = nullptr;
    ChoiceLookupExit();
}

void TVhChoiceLookupComboBox::focusInEvent(QFocusEvent* event) {
    // Coming back from the own list or from another window is no new entry.
    const bool back =
        event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason;
    if (!(back && IsNarrowing()))
        ChoiceEnter();
    TVhLookupComboBox::focusInEvent(event);
}

void TVhChoiceLookupComboBox::focusOutEvent(QFocusEvent* event) {
    // The own list opening, or another window becoming active, is no leave.
    const bool away =
        event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason;
    if (!away)
        ChoiceExit();
    TVhLookupComboBox::focusOutEvent(event);
}
