#pragma once
#include "connectors/imaging/capture/capture_device.h"
#include "framework/qel_form.h"
#include "modules/ward/ward_form.h"
