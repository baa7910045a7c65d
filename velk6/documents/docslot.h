#pragma once
// The document slots are held by the program's state; the lock and saver
// files of a slot's document stand beside them here.
#include "velk6/documents/lockfiles.h"
#include "velk6/program/docslot.h"
