#include "text/clock.h"
