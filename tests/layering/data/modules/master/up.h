#pragma once
#include "modules/inpatient/registration/ihp_form.h"
