#pragma once
// The change-log reads on the legacy layout: the current edition's reads
// over the legacy tables (fields keyed by contact and section name, logs
// keyed PeopleID), with the 32-bit ids as they are.
//
//   ::TChangeLogStore reads(dm, legacy::ChangeLogStatements());   // dm.ChangeLog()

#include "data/ChangeLogStore.h"

namespace legacy {

TChangeLogStatements ChangeLogStatements();

}  // namespace legacy
