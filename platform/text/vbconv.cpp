#include "text/vbconv.h"
