#pragma once

#include "platform/clock.h"
#include "unlock/input_watch.h"
