#include "protocol/numeric.h"
