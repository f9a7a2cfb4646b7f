#include "ge/tolerance.h"

AcGeTol AcGeContext::gTol;
