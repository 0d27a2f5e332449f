#pragma once
// An editor header that reaches up into the shell.
#include "Main.h"
#include "base/Low.h"
