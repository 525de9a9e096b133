#pragma once

#include <QWidget>

#include "platform/clock.h"
