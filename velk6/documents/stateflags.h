#pragma once
// The stateFlags entries are kept with the document slots in the program's state.
#include "velk6/program/stateflags.h"
