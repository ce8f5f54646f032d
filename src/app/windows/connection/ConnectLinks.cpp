/*
 * Gives QML the login cards' link addresses as text: each accessor gets an optional URL from
 * MakerAddresses, and textOf() turns a missing one into an empty string.
 */
#include "app/windows/connection/ConnectLinks.h"

#include "app/MakerAddresses.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

QString textOf(const std::optional<QUrl>& url)
{
    return url ? url->toString() : QString();
}

} // namespace

QString ConnectLinks::terms()
{
    return textOf(MakerAddresses::termsPageUrl());
}

QString ConnectLinks::guide()
{
    return textOf(MakerAddresses::userGuideUrl());
}

QString ConnectLinks::walletExport()
{
    return textOf(MakerAddresses::pageOf(MakerAddresses::walletExportUrl(), u"/polymarket"));
}

} // namespace vexlane
