#pragma once

// The account the Polymarket tests sign with: a well-known development key (never funded),
// its address, the wallet the venue reports for it, and the API credentials it is given.

#include <QByteArray>
#include <QString>

namespace vexlane::test::polymarket {

inline const QString kKey =
    QStringLiteral("0xac0974bec39a17e36ba4a4b4d238ff944bacb478cbed5efcae784d7bf4f2ff80");
inline const QString kAddress = QStringLiteral("0x8f96af7907c4B559530020fcA7c287b2a8FEfDCD");
inline const QString kWallet = QStringLiteral("0x70997970C51812dc3A010C7d01b50e0d17dc79C8");

inline QByteArray credsJson()
{
    return R"({"apiKey":"f4f247b7-4ac7-ff29-a152-04fda0a8755a",)"
           R"("secret":"c2VjcmV0LXNlY3JldC1zZWNyZXQtc2VjcmV0LTEyMzQ=",)"
           R"("passphrase":"b1f5e2c4d3a6978812345678abcdef00"})";
}

} // namespace vexlane::test::polymarket
