#pragma once
#include "platform/vcl/string_list.h"
/**/#include "../../framework/qel_form.h"
/* A comment may run over lines
   before a directive. */ #include <framework/qel_form.h>
