#pragma once
#include \
    "framework/qel_form.h"
#include "platform/vcl/string_list.h"
