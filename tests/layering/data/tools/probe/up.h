#pragma once
#include "tools/probe/probe_check.h"
#include "core/transport/tcp_client.h"
#include "platform/vcl/safe_path.h"
#include "core/ui/qel_form_base.h"
#include "framework/qel_form.h"
