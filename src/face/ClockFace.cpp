#include "face/ClockFace.h"
