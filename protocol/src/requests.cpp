#include "protocol/requests.h"
