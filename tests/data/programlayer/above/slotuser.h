#pragma once
// A header of the program folder as it must not be: it reaches into the
// record documents above it.
#include "platform/db/connection.h"
#include "velk6/program/services.h"
#include  "velk6/documents/recorddocuments.h"
