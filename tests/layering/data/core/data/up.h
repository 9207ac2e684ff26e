#pragma once
#include "core/text/text_utils.h"
#include "charts/dicom_image.h"
#include "connectors/imaging/capture/capture_device.h"
