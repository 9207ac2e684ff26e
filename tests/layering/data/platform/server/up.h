#pragma once
#include "core/transport/mess_head.h"
