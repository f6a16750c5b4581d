// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Window services the desktop button and the clock window rely on, one job
// to each header of platform/window/.
#include "platform/window/ModalRaise.h"
#include "platform/window/Monitors.h"
#include "platform/window/Placement.h"
#include "platform/window/Shapes.h"
#include "platform/window/WindowStates.h"
#include "platform/window/Workspaces.h"
