#pragma once
#include "geo/Alto.h"
