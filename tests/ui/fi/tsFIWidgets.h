#pragma once
// Finding the controls of the FI windows in tests: by object name, the
// component names the windows give them (btnEditHeader, DBEdLNAME, ...).
//
//   auto* exit = Child<QPushButton>(window, "btnExit");
//
// A control that is not found fails the test at once (the exception names
// it) instead of dereferencing nothing.

#include <QObject>
#include <QString>
#include <stdexcept>

template <class T> T* Child(const QObject* parent, const QString& name) {
    T* child = parent->findChild<T*>(name);
    if (!child)
        throw std::logic_error((QStringLiteral("no control ") + name + QStringLiteral(" in ") +
                                (parent ? parent->objectName() : QString()))
                                   .toStdString());
    return child;
}

template <class T> T* Child(const QObject* parent, const char* name) {
    return Child<T>(parent, QLatin1String(name));
}
