#pragma once
#include "tools/printsvc/print_task.h"
#include "framework/frx_helper.h"
#include "core/transport/log_thread.h"
#include "tools/probe/probe_check.h"
#include "client/main_form.h"
