// Kept for the code that includes the panel state under this name.
#pragma once
#include "panels/panel.h"
