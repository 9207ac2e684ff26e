#pragma once
#include "connectors/imaging/capture/frame_decoder.h"
#include "core/text/text_utils.h"
#include <QImage>
#include "connectors/imaging/pacs_dm.h"
#include "connectors/imaging/capture/../../../framework/qel_form.h"
