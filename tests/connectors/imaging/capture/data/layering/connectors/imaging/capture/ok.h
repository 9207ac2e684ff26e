#pragma once
#include "connectors/imaging/capture/capture_device.h"
#include <linux/videodev2.h>
