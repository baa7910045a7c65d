#pragma once
// A header of the program folder as it may be: platform, common and its own.
#include "common/lockfile.h"
#include "platform/db/connection.h"
#include "velk6/program/services.h"
