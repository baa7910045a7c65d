#pragma once
// The entry bar's lock to one record is held by the program's state.
#include "velk6/program/entrybarlock.h"
