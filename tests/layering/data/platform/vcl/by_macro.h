#pragma once
#define QEL_FORM_HEADER "../../framework/qel_form.h"
#include QEL_FORM_HEADER
