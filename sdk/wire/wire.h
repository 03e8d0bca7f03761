#pragma once
// Vesk wire records (vesk_wire): what travels between the SDK and the publisher's services, shared
// by the SDK core and the services emulator. The endpoint table (which service, path, worker and
// time-out each request type has) and the request and answer records with their JSON keys. Calls
// only the standard library and nlohmann::json: nothing of the SDK, the engine or the platform.

#include "sdk/wire/consent_records.h"
#include "sdk/wire/endpoints.h"
#include "sdk/wire/record_json.h"
#include "sdk/wire/request_records.h"
#include "sdk/wire/stepback_records.h"
