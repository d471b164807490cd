/*
 * Wraps every event delivery in the application's notify() and keeps a process-wide registry of
 * application-owned objects. Registry entries hold QPointers, so objects deleted elsewhere simply
 * drop out of ApplicationObjects(). The first widget registered as an application form becomes the
 * main form and is published through SetKorMainWindow. FreeApplicationObjects empties the
 * registry, withdraws the main window, and then deletes the objects newest first.
 */
#include "app/uiApplication.h"

#include "app/utCrashReport.h"
#include "widgets/uiThemeSupport.h"

#include <QEvent>
#include <QMetaEnum>
#include <QWidget>
#include <exception>

namespace {

struct TApplicationObject {
    QPointer<QObject> Object;
    bool AppForm = false;
};

QList<TApplicationObject>& Objects() {
    static QList<TApplicationObject> objects;
    return objects;
}

QPointer<QWidget>& MainForm() {
    static QPointer<QWidget> main;
    return main;
}

// "MouseButtonPress for QPushButton btnSave": where an error escaped.
QString DescribeDelivery(QObject* receiver, QEvent* event) {
    QString what = QStringLiteral("event");
    if (event) {
        const QMetaEnum types = QMetaEnum::fromType<QEvent::Type>();
        const char* name = types.valueToKey(event->type());
        // QMetaEnum has no key for unnamed types such as user event numbers, so those appear as,
        // for example, "event 1001".
        what = name ? QString::fromLatin1(name) : QStringLiteral("event %1").arg(int(event->type()));
    }
    QString target = QStringLiteral("an object");
    if (receiver) {
        target = QString::fromLatin1(receiver->metaObject()->className());
        if (!receiver->objectName().isEmpty())
            target += QLatin1Char(' ') + receiver->objectName();
    }
    return what + QStringLiteral(" for ") + target;
}

} // namespace

TFIApplication::TFIApplication(int& argc, char** argv) : QApplication(argc, argv) {}

TFIApplication::~TFIApplication() = default;

bool TFIApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ++FCaught;
        // The description is made first: handling the error may run an event
        // loop in which the receiver goes away.
        const QString where = DescribeDelivery(receiver, event);
        CrashReporter().HandleException(std::current_exception(), where);
        // A delivery that threw counts as not handled.
        return false;
    }
}

void AddApplicationObject(QObject* object, bool appForm) {
    if (!object)
        return;
    // An object registered twice is deleted once, because after the first delete both QPointer
    // entries read null.
    Objects().append({object, appForm});
    // Only the first widget form becomes main; a non-widget form does not take the slot, so a
    // later widget still can.
    if (appForm && !MainForm()) {
        if (auto* widget = qobject_cast<QWidget*>(object)) {
            MainForm() = widget;
            SetKorMainWindow(widget);
        }
    }
}

QList<QObject*> ApplicationObjects() {
    QList<QObject*> result;
    for (const TApplicationObject& o : Objects())
        if (o.Object)
            result.append(o.Object.data());
    return result;
}

QWidget* ApplicationMainForm() {
    return MainForm().data();
}

void FreeApplicationObjects() {
    QList<TApplicationObject> objects;
    // The registry is emptied first, so anything that queries or registers during the deletions
    // starts from an empty list.
    objects.swap(Objects());
    if (MainForm()) {
        // The main window is withdrawn before any object is deleted, so nothing reaches it through
        // KorMainWindow() while it is being destroyed.
        SetKorMainWindow(nullptr);
        MainForm() = nullptr;
    }
    // Reverse order: the newest objects go first, before the older ones they may depend on.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        delete it->Object.data();
}
