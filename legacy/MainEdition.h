#pragma once
// The legacy edition's main window: the current edition's commands and
// menus with this edition's differences, said here and nowhere else.
//
//   seam.Edition = &legacy::LegacyMainEdition();

#include "main/MainEdition.h"

namespace legacy {

const TMainEdition& LegacyMainEdition();

} // namespace legacy
