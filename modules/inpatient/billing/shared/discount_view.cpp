#include "modules/inpatient/billing/shared/discount.h"
