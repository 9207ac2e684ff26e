#pragma once
#include "modules/lab/lab_form.h"
#include "modules/lab/../ward/ward_form.h"
