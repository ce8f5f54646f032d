#pragma once

#include "ScreenTable.h"

namespace vexlane::screens {

// The settings window on each of its pages, over the screens' session (Polymarket).
ScreenSetup settingsGeneral(ScreenContext& context);
ScreenSetup settingsSounds(ScreenContext& context);
/// The stake box holding a text it refuses, with the message under it.
ScreenSetup settingsLadder(ScreenContext& context);
/// After a report: its path under the buttons.
ScreenSetup settingsDiagnostics(ScreenContext& context);
/// A relayer key stored.
ScreenSetup settingsPolymarketStored(ScreenContext& context);
/// A system without a secret store.
ScreenSetup settingsPolymarketNoStore(ScreenContext& context);
/// A keychain that could not tell whether a key is stored.
ScreenSetup settingsPolymarketUnreadable(ScreenContext& context);

} // namespace vexlane::screens
