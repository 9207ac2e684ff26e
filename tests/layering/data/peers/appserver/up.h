#pragma once
#include "core/transport/mess_head.h"
#include "framework/qel_form.h"
#include "peers/appserver/../../framework/qel_form.h"
