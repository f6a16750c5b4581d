#include "face/CountdownFace.h"
