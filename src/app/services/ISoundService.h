#pragma once

#include <QObject>

#include "app/settings/AppEnums.h"

namespace vexlane {

class IBalanceService;

/// Plays the six trading sounds (AppSounds) under the user's sound settings. Never fails to
/// its callers. Used on the UI thread.
class ISoundService : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~ISoundService() override;

    /// Plays `sound` when the master switch and the sound's own option allow it, at the
    /// option's volume.
    virtual void play(AppSound sound) = 0;
    /// Plays `sound` at `volume` (0 to 100) whatever the switches say (the settings preview).
    virtual void emit(AppSound sound, qint32 volume) = 0;
    /// Plays FundsIn on each gain the balance service reports, until detach().
    virtual void attach(IBalanceService& balance) = 0;
    /// Stops following `balance`.
    virtual void detach(IBalanceService& balance) = 0;
};

} // namespace vexlane
