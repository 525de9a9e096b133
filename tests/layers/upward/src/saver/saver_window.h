#pragma once

#include "program/clock.h"
#include "unlock/input_watch.h"
