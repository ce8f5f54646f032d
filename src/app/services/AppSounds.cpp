/*
 * Holds the fixed sound table and answers lookups in it. The enum value serves as the row index:
 * of() checks it and reads the row, and asset() goes through of(), so both refuse the same values.
 */
#include "app/services/AppSounds.h"

#include "base/Error.h"

namespace vexlane {

const std::array<SoundEvent, 6>& AppSounds::all()
{
    // Rows must follow the enum's order, because of() never compares a row's sound field. Swapping
    // two rows would swap their texts and files.
    static const std::array<SoundEvent, 6> table{{
        {AppSound::FundsIn, QStringLiteral("Funds arrived"),
         QStringLiteral("Money arrived — a deposit or a trade closed in profit"),
         QStringLiteral("funds.wav")},
        {AppSound::OrderPlaced, QStringLiteral("Order placed"),
         QStringLiteral("An order rests in the book"), QStringLiteral("unmatched.wav")},
        {AppSound::OrderMatched, QStringLiteral("Order matched"),
         QStringLiteral("An order filled, in full or in part"), QStringLiteral("taken.wav")},
        {AppSound::OrderCancelled, QStringLiteral("Order cancelled"),
         QStringLiteral("An order left the book"), QStringLiteral("delete.wav")},
        {AppSound::OrderFailed, QStringLiteral("Order rejected"),
         QStringLiteral("The venue refused an order"), QStringLiteral("error.wav")},
        {AppSound::Disconnected, QStringLiteral("Connection lost"),
         QStringLiteral("The venue feed dropped"), QStringLiteral("suspended.wav")},
    }};
    return table;
}

const SoundEvent& AppSounds::of(AppSound sound)
{
    const auto index = qint32(sound);
    // An integer cast to the enum can hold a value without a row. With six rows, 0 to 5 pass,
    // while -1 and 6 throw.
    if (index < 0 || index >= qint32(all().size()))
        throw ArgumentOutOfRangeException(QStringLiteral("sound"));
    return all()[size_t(index)];
}

QString AppSounds::asset(AppSound sound)
{
    return QStringLiteral(":/Vexlane/App/assets/Media/") + of(sound).file;
}

} // namespace vexlane
