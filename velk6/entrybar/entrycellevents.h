#pragma once
// The events of the entry cells and the edit bar are declared with the
// program's services, which carry them from the entry bar to the cells.
#include "velk6/program/entrycellevents.h"
