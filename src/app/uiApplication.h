#pragma once
// The program's application object and the objects it owns.
//
// TFIApplication is the QApplication of the program.  Every event goes
// through its notify(); an exception that escapes an event handler or a slot
// is caught there and handed to the crash reporter (utCrashReport.h), which
// shows its message and, for an unexpected error, writes a local report.  The
// program keeps running.
//
// Application objects: forms and components created "with the application
// as owner" (the start-up's main window, the objects InitializeObjects
// creates) are registered here and freed, newest first, by
// FreeApplicationObjects(), which the program calls before the application
// object ends.  The first widget registered as an application form becomes
// the program's main window (KorMainWindow()).

#include <QApplication>
#include <QList>
#include <QPointer>

class TFIApplication : public QApplication {
    Q_OBJECT
public:
    TFIApplication(int& argc, char** argv);
    ~TFIApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

    // Exceptions caught by notify() so far (for tests).
    int CaughtExceptions() const { return FCaught; }

private:
    int FCaught = 0;
};

// Registers an object owned by the application.  `appForm`: created as an
// application form (the first such widget becomes the main window).
void AddApplicationObject(QObject* object, bool appForm);
// The registered objects that still exist, oldest first.
QList<QObject*> ApplicationObjects();
// The first widget registered as an application form (null when none).
QWidget* ApplicationMainForm();
// Frees every registered object, newest first, and forgets the main form.
void FreeApplicationObjects();
