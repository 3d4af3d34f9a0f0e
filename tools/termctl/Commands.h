#pragma once

#include "CommandLine.h"

namespace termctl {

int RunRegistry(Arguments& arguments);
int RunBacklight(Arguments& arguments);
int RunWave(Arguments& arguments);
int RunKey(Arguments& arguments);

}
