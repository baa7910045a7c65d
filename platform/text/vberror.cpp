#include "text/vberror.h"
