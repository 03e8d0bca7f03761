#include "sdk/wire/stepback_records.h"

namespace vesk {

VESK_REQUEST_JSON(GetStepbackRequest, VESK_GET_STEPBACK_REQUEST_FIELDS)
VESK_ANSWER_JSON(StepbackConfig, VESK_STEPBACK_FIELDS, "stepback")
VESK_ANSWER_JSON(StepbackFillEvent, VESK_STEPBACK_FILL_EVENT_FIELDS, "line-item fill")
VESK_ANSWER_JSON(StepbackAdLoad, VESK_STEPBACK_AD_LOAD_FIELDS, "ad load")

}  // namespace vesk
