#pragma once
// A list window over the window helpers below it.
#include "forms/Helper.h"
