#pragma once
// Directives that are none: in comments (a "//" one carried on by a backslash too) and in a
// raw string.
// #include "framework/qel_form.h"
/*
#include "../../framework/qel_form.h"
*/
// carried on \
#include "framework/qel_form.h"
inline const char *kSample = R"(
#include "core/text/text_utils.h"
)";
#include "platform/vcl/sysutils.h" // read like modules/*.cpp
