#pragma once
// Exception classes shared by the whole program.
//
// Programming and configuration errors, lock conflicts and database failures
// are raised as exceptions and shown by the program's error display; expected
// conditions are shown in message boxes by the code that meets them.

#include <QByteArray>
#include <QString>
#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(const QString& message) { SetMessage(message); }
    const QString& Message() const { return FMessage; }
    void SetMessage(const QString& message) {
        FMessage = message;
        FUtf8 = message.toUtf8();
    }
    const char* what() const noexcept override { return FUtf8.constData(); }
    // Expected errors (a lock held by someone else, a refused operation) are
    // shown with their message only, without a crash report.
    virtual bool IsExpected() const { return false; }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// A configuration file is missing or incomplete.
class EVarnholtIniError : public Exception {
public:
    using Exception::Exception;
    bool IsExpected() const override { return true; }
};

// A conversion of text to a number, date or boolean failed.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// An error reported by the database or the data-access layer.
class EDatabaseError : public Exception {
public:
    explicit EDatabaseError(const QString& message, const QString& nativeCode = QString())
        : Exception(message), FNativeCode(nativeCode) {}
    const QString& NativeCode() const { return FNativeCode; }

private:
    QString FNativeCode;
};

// An operation stopped on purpose after the user was told why (a rule that
// cancels a post after its message): the error display shows nothing more.
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
    bool IsExpected() const override { return true; }
};
