#pragma once
// The program's side of the MNI library: finding, showing and linking
// persons of the master name index.
//
// The windows never call the library directly; they ask MniLink(), the one
// link of the process.  Until the library bridge is installed, the link in
// place says "The MNI library is not available yet." through the prompt
// interface and answers with nothing, so no window changes any data because
// of it.  Tests install a link of their own (SetMniLink).
//
//   const QString mniNo = MniLink().MasterNameIndexLinked(QString(), user, MNILinkModuleName());
//
// Both calls block until the library returns.  A call made while another
// call into the library has not yet returned answers with nothing.

#include <QString>

class TVhMNI_General;

class IMniLink {
public:
    virtual ~IMniLink() = default;

    // Shows or picks a person.  An empty MNI number lets the user choose a
    // person and answers with its MNI number (empty when none was chosen);
    // an MNI number shows that person (the answer is not used).
    virtual QString MasterNameIndexLinked(const QString& mniNo, const QString& userName,
                                          const QString& moduleName) = 0;
    // Links a person to the index from a record; answers the MNI number the
    // person was linked to, or empty.
    virtual QString LinkMNIFromRecord(const QString& userName, const QString& moduleName, const QString& note,
                                      const TVhMNI_General& person) = 0;
};

// The link installed for the process (never null).
IMniLink& MniLink();
// Installs `link` (not owned) and returns the previous one; nullptr puts the
// "not available" link back.
IMniLink* SetMniLink(IMniLink* link);
// A library bridge (or a test's link) is installed: false while MniLink()
// is the "not available" link.
bool MniLinkInstalled();

// The calling module's name this program passes: "Field Interview".
QString MNILinkModuleName();
// The note of a link from a record: "Information provided from Field Interview".
QString MNILinkNote();
// The message of the link in place while no library bridge is installed.
QString MNILinkUnavailableMessage();
