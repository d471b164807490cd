#include "widgets/uiThemeSupport.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QMenuBar>
#include <QScreen>

namespace {

const char* const HookedProperty = "korThemeHooked";

QPointer<QWidget> g_mainWindow;

double PointSizeOf(const QFont& font) {
    if (font.pointSizeF() > 0)
        return font.pointSizeF();
    if (font.pixelSize() > 0) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
        return font.pixelSize() * 72.0 / dpi;
    }
    return -1;
}

// Widgets whose children are parts of the widget itself, not controls of the form.
bool IsCompoundControl(const QWidget* w) {
    return qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QCalendarWidget*>(w);
}

const char* const CalendarWatchedProperty = "korCalendarWatched";
const char* const CalendarPopupProperty = "korCalendarPopup";

// The calendar pop-up of a date edit if the edit uses one and it has been
// made.  Qt makes it when it is first opened (or asked for): a form full of
// date edits costs nothing until one is used.
QCalendarWidget* PopupCalendarOf(QDateTimeEdit* edit) {
    if (!edit->calendarPopup())
        return nullptr;
    return edit->findChild<QCalendarWidget*>();
}

struct TFontToAdjust {
    QPointer<QWidget> widget;
    QFont font;
};

void CollectChildFonts(QWidget* container, QList<TFontToAdjust>& out) {
    const QObjectList children = container->children();
    for (QObject* o : children) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow())
            continue;
        if (w->testAttribute(Qt::WA_SetFont))
            out.append({w, w->font()});
        if (auto* edit = qobject_cast<QDateTimeEdit*>(w)) {
            // The pop-up is a window of its own and does not inherit the
            // edit's font: it gets the edit's font, or keeps its own when it
            // was given one.
            if (QCalendarWidget* cal = PopupCalendarOf(edit))
                out.append({cal, cal->testAttribute(Qt::WA_SetFont) ? cal->font() : edit->font()});
        }
        if (!IsCompoundControl(w))
            CollectChildFonts(w, out);
    }
}

} // namespace

QWidget* KorMainWindow() {
    if (g_mainWindow)
        return g_mainWindow;
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget* w : tops) {
        if (qobject_cast<QMainWindow*>(w))
            return w;
    }
    return nullptr;
}

void SetKorMainWindow(QWidget* window) {
    g_mainWindow = window;
}

TKorTheme::TKorTheme(QWidget* form) : QObject(form), FForm(form) {
    setObjectName(QStringLiteral("KorTheme"));
    form->installEventFilter(this);
}

QFont TKorTheme::ClampFontSize(const QFont& font) {
    QFont result = font;
    const double size = PointSizeOf(font);
    if (size <= 0)
        return result;
    if (size > 9)
        result.setPointSizeF(9);
    else if (size < 8)
        result.setPointSizeF(8);
    else if (font.pointSizeF() <= 0)
        result.setPointSizeF(size);
    return result;
}

QFont TKorTheme::SystemMessageFont() {
    // QApplication::font("QMessageBox") is the platform theme's message font,
    // or the application's default font when the theme has none.
    QFont result = ClampFontSize(QApplication::font("QMessageBox"));
    // Every attribute is the window's own, so nothing is inherited from the
    // application's font.
    result.setResolveMask(QFont::AllPropertiesResolved);
    return result;
}

QFont TKorTheme::AdjustFont(const QFont& font, const QFont& oldFont, const QFont& newFont) {
    if (font.family().compare(oldFont.family(), Qt::CaseInsensitive) != 0)
        return font;
    QFont result = font;
    result.setFamily(newFont.family());
    const double size = PointSizeOf(font);
    const double oldSize = PointSizeOf(oldFont);
    const double newSize = PointSizeOf(newFont);
    if (size > 0 && oldSize > 0 && newSize > 0)
        result.setPointSizeF(qMax(1.0, size - oldSize + newSize));
    return result;
}

void TKorTheme::ScaleChildFonts(QWidget* container, const QFont& oldFont, const QFont& newFont) {
    // All fonts are read before any is changed: a child whose font is only
    // partly its own takes the rest from its parent, which changes as the
    // parents are adjusted.
    QList<TFontToAdjust> fonts;
    CollectChildFonts(container, fonts);
    for (const TFontToAdjust& f : fonts) {
        if (!f.widget)
            continue;
        const QFont adjusted = AdjustFont(f.font, oldFont, newFont);
        if (!f.widget->testAttribute(Qt::WA_SetFont) || adjusted != f.font ||
            adjusted.family() != f.widget->font().family())
            f.widget->setFont(adjusted);
    }
}

void TKorTheme::FixCalendarColors(QCalendarWidget* calendar) {
    if (!calendar)
        return;
    // Colours are dropped from the calendar's own palette rather than
    // replaced, so they follow later changes of the colour scheme.
    const QPalette own = calendar->palette();
    const QColor white(255, 255, 255);
    QPalette fixed; // the application's palette, nothing set
    bool changed = false;
    for (int g = 0; g < QPalette::NColorGroups; ++g) {
        const auto group = QPalette::ColorGroup(g);
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            const auto role = QPalette::ColorRole(r);
            if (!own.isBrushSet(group, role))
                continue;
            const QBrush& brush = own.brush(group, role);
            const bool whiteSolid = brush.style() == Qt::SolidPattern && brush.color() == white;
            if (whiteSolid && (role == QPalette::Base || role == QPalette::HighlightedText)) {
                changed = true;
                continue;
            }
            fixed.setBrush(group, role, brush);
        }
    }
    if (changed)
        calendar->setPalette(fixed);
}

void TKorTheme::FixCalendarColors(QDateTimeEdit* edit) {
    if (!edit)
        return;
    if (QCalendarWidget* cal = PopupCalendarOf(edit))
        FixCalendarColors(cal);
}

void TKorTheme::RefreshMenu(QMenuBar* menu) {
    if (!menu || menu->actions().isEmpty())
        return;
    menu->ensurePolished();
    menu->updateGeometry();
    menu->update();
}

void TKorTheme::AfterConstruction() {
    if (FConstructed)
        return;
    FConstructed = true;
    HookRecordViewControls(FForm);
    ApplySystemFont();
}

void TKorTheme::ApplySystemFont() {
    if (FApplying)
        return;
    FApplying = true;
    const QFont oldFont = FForm->font();
    const QFont newFont = SystemMessageFont();
    ScaleChildFonts(FForm, oldFont, newFont);
    FForm->setFont(newFont);
    FApplying = false;
}

void TKorTheme::HookRecordViewControls(QObject* component) {
    if (auto* w = qobject_cast<QWidget*>(component)) {
        if (w != FForm && w->isWindow())
            return;
        HookWidget(w);
    }
}

void TKorTheme::PrepareCalendar(QCalendarWidget* calendar, const QWidget* edit) {
    FixCalendarColors(calendar);
    if (!calendar->testAttribute(Qt::WA_SetFont))
        calendar->setFont(edit->font());
}

void TKorTheme::HookWidget(QWidget* widget) {
    if (auto* edit = qobject_cast<QDateTimeEdit*>(widget)) {
        if (QCalendarWidget* cal = PopupCalendarOf(edit)) {
            PrepareCalendar(cal, edit);
        } else if (!edit->property(CalendarWatchedProperty).toBool()) {
            // Not made yet: its pop-up window is watched from its creation
            // and the calendar is prepared when the window first shows.
            edit->setProperty(CalendarWatchedProperty, true);
            edit->installEventFilter(this);
        }
    }
    if (IsCompoundControl(widget))
        return;
    WatchContainer(widget);
    const QObjectList children = widget->children();
    for (QObject* o : children) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && !w->isWindow())
            HookWidget(w);
    }
}

void TKorTheme::WatchContainer(QWidget* widget) {
    if (widget == FForm || widget->property(HookedProperty).toBool())
        return;
    widget->setProperty(HookedProperty, true);
    widget->installEventFilter(this);
}

void TKorTheme::ThemeChange() {
    ApplySystemFont();
    HookRecordViewControls(FForm);
}

bool TKorTheme::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ChildAdded:
        // The calendar pop-up of a watched date edit being made.
        if (watched != FForm && watched->property(CalendarWatchedProperty).toBool()) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child && child->isWidgetType() && !child->property(CalendarPopupProperty).toBool()) {
                child->setProperty(CalendarPopupProperty, true);
                child->installEventFilter(this);
            }
        }
        break;
    case QEvent::ChildPolished: {
        // A control created after the form (by code, or by a record view):
        // its date edits get readable calendars.
        auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child());
        if (FConstructed && child && !child->isWindow())
            HookWidget(child);
        break;
    }
    case QEvent::Polish:
        if (watched == FForm && !FConstructed)
            AfterConstruction();
        break;
    case QEvent::Show:
        if (watched != FForm && watched->property(CalendarPopupProperty).toBool()) {
            auto* edit = qobject_cast<QDateTimeEdit*>(watched->parent());
            auto* cal = watched->findChild<QCalendarWidget*>();
            if (edit && cal)
                PrepareCalendar(cal, edit);
        }
        if (watched == FForm) {
            if (auto* mw = qobject_cast<QMainWindow*>(FForm))
                RefreshMenu(qobject_cast<QMenuBar*>(mw->menuWidget()));
        }
        break;
    case QEvent::ApplicationFontChange:
    case QEvent::ThemeChange:
        if (watched == FForm && FConstructed)
            ThemeChange();
        break;
    case QEvent::ApplicationPaletteChange:
    case QEvent::PaletteChange:
        if (watched == FForm && FConstructed)
            HookRecordViewControls(FForm);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
