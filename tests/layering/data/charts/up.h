#pragma once
#include "charts/dicom_image.h"
#include "platform/vcl/color.h"
#include "core/text/text_utils.h"
