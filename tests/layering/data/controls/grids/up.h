#pragma once
#include "controls/skin/skin_data.h"
#include "../../framework/qel_form.h"
