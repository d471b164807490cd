/*
 * Holds the one process-wide MNI link and falls back to a built-in link that only shows a message
 * and returns empty numbers. Both the installed pointer and the fallback are function-local
 * statics. SetMniLink swaps the pointer without taking ownership, and MniLink picks whichever
 * applies on each call.
 */
#include "logic/mni/utMNILink.h"

#include "core/utUserPrompts.h"
#include "logic/mni/utMNITypes.h"

namespace {

// The link while no library bridge is installed: says so and answers nothing.
class TMniLinkUnavailable final : public IMniLink {
public:
    QString MasterNameIndexLinked(const QString&, const QString&, const QString&) override {
        ShowInformation(MNILinkUnavailableMessage());
        return QString();
    }
    QString LinkMNIFromRecord(const QString&, const QString&, const QString&,
                              const TVhMNI_General&) override {
        ShowInformation(MNILinkUnavailableMessage());
        return QString();
    }
};

TMniLinkUnavailable& Unavailable() {
    static TMniLinkUnavailable link;
    return link;
}

// It returns a reference to the stored pointer so that SetMniLink can assign through it.
IMniLink*& Installed() {
    static IMniLink* link = nullptr;
    return link;
}

} // namespace

IMniLink& MniLink() {
    IMniLink* link = Installed();
    // Each call re-reads the pointer, so a link installed later takes effect at once.
    return link ? *link : Unavailable();
}

IMniLink* SetMniLink(IMniLink* link) {
    IMniLink* previous = Installed();
    Installed() = link;
    return previous;
}

bool MniLinkInstalled() {
    return Installed() != nullptr;
}

QString MNILinkModuleName() {
    return QStringLiteral("Field Interview");
}

QString MNILinkNote() {
    return QStringLiteral("Information provided from Field Interview");
}

QString MNILinkUnavailableMessage() {
    return QStringLiteral("The MNI library is not available yet.");
}
