#include "face/FaceGeometry.h"
