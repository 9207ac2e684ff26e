#pragma once
#include "controls/skin/skin_data.h"
#include "client/main_form.h"
