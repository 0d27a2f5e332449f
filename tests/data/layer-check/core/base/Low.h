#pragma once
// A base header that reaches up into data.
#include "data/High.h"
