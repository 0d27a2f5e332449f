#pragma once
// A window helper at the bottom of the shell that reaches up into a feature.
#include "lists/List.h"
