#include "text/vbformat.h"
