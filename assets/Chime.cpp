#include "Chime.h"
