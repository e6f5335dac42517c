#pragma once

#include "platform/ado/Provider.h"
#include "settings/WellKnownNames.h"

#include <QString>

#include <memory>
#include <thread>

namespace jet {

// The two providers that read Access files: Jet 4.0 reads Jet 3 and Jet 4 .mdb files, ACE 12.0
// also unencrypted .accdb files. Both read through our own reader (Reader.h), with these guarantees:
//  - the file is opened read-only and never written, and nothing else is written anywhere;
//  - a damaged file ends in a DatabaseError, never in a crash, a hang or a read outside the file;
//  - every statement looks at the file again: a replaced or rewritten file is read anew, a
//    deleted one fails until it is back; what was read of a version is kept while it stays, and
//    shared by the sessions of the process that read it, one statement at a time (each session
//    checks its own password and format);
//  - text is decoded from the stored bytes, exact for every character;
//  - a where clause is answered from an index built on the column's first use.
// Installs both into the data-access layer, once however often it is called.
void InstallProviders();

// Reads an Access file ahead of a statement, on a thread of its own, while the caller goes on: checks
// the file whole and finds the rows and the index that the statement's first condition needs. A
// session of either provider that then runs a statement on that version of the file finds them
// done; one that comes meanwhile waits for them. The read-ahead asks for no password and reports
// nothing (only on the orvane.sql category): each session checks its own password and format, and
// a file the read-ahead could not read is read again by the session, which says why. Destroying it
// waits for the thread, and lets the version go unless a session holds it.
class ReadAhead {
public:
    ReadAhead(const QString& path, const QString& statement);
    ~ReadAhead();
    // Waits until the file has been read ahead, or the read-ahead has given up.
    void Wait();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

private:
    std::shared_ptr<const void> held_;
    std::thread thread_;
};

} // namespace jet
