#pragma once
// Vesk consent (vesk_consent): the consent flow (GDPR, gdpr.h) that asks the publisher's consent
// service at every start whether this user must consent and reports the choice back, and the
// consent screens on their resident canvas (GDPRUI, gdpr_ui.h; panels in gdpr_panels.h, texts and
// links in gdpr_texts.h). Calls the SDK core, the analytics facade, the UI toolkit and the
// platform's opener; the start-up chain above it instantiates the canvas and starts the flow:
//
//   vesk::InstantiateGDPRCanvas();
//   vesk::GDPR::Instance().Start(advertisingId, onGDPRFlowComplete);

#include "sdk/consent/gdpr.h"
#include "sdk/consent/gdpr_panels.h"
#include "sdk/consent/gdpr_texts.h"
#include "sdk/consent/gdpr_ui.h"
