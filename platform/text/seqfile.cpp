#include "text/seqfile.h"
