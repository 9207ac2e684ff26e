#pragma once
%:include "framework/qel_form.h"
