#pragma once
#include "modules/master/master_table.h"
#include "modules/shared/baseforms/filter_base.h"
#include "modules/inpatient/billing/shared/discount.h"
#include "framework/qel_form.h"
