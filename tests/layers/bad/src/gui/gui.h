#pragma once

#include "input/input.h"
