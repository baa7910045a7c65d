#include "text/vbdate.h"
