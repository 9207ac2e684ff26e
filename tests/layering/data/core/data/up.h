#pragma once
#include "core/text/text_utils.h"
#include "charts/dicom_image.h"
