#pragma once
// A shell header.
#include "Frame.h"
