#pragma once
// What a file looks like at one moment; kept with the document slots.
#include "velk6/program/filestamp.h"
