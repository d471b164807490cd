#pragma once
// Finds the widgets of a form in GUI tests by object name: forms keep their
// widgets private, and a test reaches them as a user's tools would, through
// the object tree.
//
//   auto* edit = NamedChild<QLineEdit>(&dlg, "edtUserName");
//
// A child that is missing (or of another type) stops the test program with
// the name asked for, so a renamed widget fails loudly instead of crashing
// on a null pointer somewhere later.

#include <QObject>
#include <QString>
#include <QtGlobal>

template <class T> T* NamedChild(const QObject* owner, const char* name) {
    T* child = owner ? owner->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    if (!child)
        qFatal("NamedChild: %s has no child \"%s\" of type %s",
               owner ? qPrintable(owner->objectName()) : "(null)", name, T::staticMetaObject.className());
    return child;
}
