#pragma once

#include <exception>

#include <QString>

#include "betfair/net/BetfairAccountRecords.h"

namespace vexlane {

/// Translation of Betfair's sign-in answers into what the adapter reports: the account's
/// name and the reason a sign-in failed.
namespace BetfairAccountMap {

/// The reason a failed sign-in is reported with: Betfair's code for the adapter's own
/// "Betfair: " errors, else the error's type name.
QString reason(const std::exception& error);
/// First and last name joined by a blank, trimmed.
QString fullName(const AccountDetails& details);

} // namespace BetfairAccountMap

} // namespace vexlane
