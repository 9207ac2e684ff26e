#pragma once
#include "controls/skin/skin_data.h"
#include "charts/dicom_image.h"
