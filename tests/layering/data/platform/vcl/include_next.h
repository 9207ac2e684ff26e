#pragma once
#include_next <framework/qel_form.h>
