#pragma once

#include "platform/ado/Provider.h"
#include "settings/WellKnownNames.h"

namespace jet {

// The two providers that read Access files: Jet 4.0 reads Jet 3 and Jet 4 .mdb files, ACE 12.0
// also unencrypted .accdb files. Both read through our own reader (Reader.h), with these guarantees:
//  - the file is opened read-only and never written, and nothing else is written anywhere;
//  - a damaged file ends in a DatabaseError, never in a crash, a hang or a read outside the file;
//  - every statement looks at the file again: a replaced or rewritten file is read anew, a
//    deleted one fails until it is back; what was read of a version is kept while it stays;
//  - text is decoded from the stored bytes, exact for every character;
//  - a where clause is answered from an index built on the column's first use.
// Installs both into the data-access layer, once however often it is called.
void InstallProviders();

} // namespace jet
