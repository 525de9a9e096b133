#pragma once

#include <QWidget>

#include "program/clock.h"
