#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

#include "polymarket/net/PolyOrderPayload.h"

namespace vexlane {

class EthPrivateKey;
struct PolyNetwork;

/// Builds and signs the venue's EIP-712 "Order". Stateless apart from constant tables;
/// orders may be built on several threads at once. Every failure is thrown (bad key, maker,
/// session signer or builder code, a token id or amount that is not a non-negative
/// integer, a refused signing).
class PolyOrderBuilder {
public:
    PolyOrderBuilder() = delete;

    /// The signature type of a deposit wallet: an ERC-1271 wallet signature (ERC-7739
    /// nested typed data), wrapped in a session envelope when a session signer is given.
    static constexpr qint32 kDepositWalletSignature = 3;

    /// Builds and signs one order. Types 0 to 2 sign the order digest with the key and name
    /// the key's address (derived once per key object) as signer; type 3 names the maker
    /// as signer. Without a salt or a
    /// timestamp a fresh salt and the current time (Unix ms) are used. The builder code
    /// must be exactly 32 bytes of hex ("0x" + 64 digits); anything else is refused.
    static PolyOrderPayload build(const EthPrivateKey& key, QStringView maker, QStringView tokenId,
                                  bool buy, QStringView makerAmount, QStringView takerAmount,
                                  qint32 signatureType, const PolyNetwork& network, bool negRisk,
                                  QStringView builderCode, std::optional<qint64> salt = {},
                                  std::optional<qint64> timestamp = {},
                                  QStringView sessionSigner = {});
    static PolyOrderPayload build(QStringView privateKeyHex, QStringView maker, QStringView tokenId,
                                  bool buy, QStringView makerAmount, QStringView takerAmount,
                                  qint32 signatureType, const PolyNetwork& network, bool negRisk,
                                  QStringView builderCode, std::optional<qint64> salt = {},
                                  std::optional<qint64> timestamp = {},
                                  QStringView sessionSigner = {});

    /// The venue's id of a signed order: "0x" and the 64 lower-case hex digits of its
    /// EIP-712 digest (the domain of the exchange, the order's struct hash).
    static QString orderHash(const PolyOrderPayload& order, const PolyNetwork& network,
                             bool negRisk);
    /// EIP-712 domain of the exchange (the neg-risk exchange when negRisk is set).
    static QByteArray domainSeparator(const PolyNetwork& network, bool negRisk);
    /// Struct hash of an order; side is 0 for BUY and 1 for SELL.
    static QByteArray orderStructHash(qint64 salt, QStringView maker, QStringView signer,
                                      QStringView tokenId, QStringView makerAmount,
                                      QStringView takerAmount, qint32 side, qint32 signatureType,
                                      qint64 timestamp, QStringView builderCode);
    /// The deposit wallet's 317-byte signature of an order: signature ‖ domain ‖ struct
    /// hash ‖ Order type text ‖ its length in two bytes.
    static QByteArray poly1271Blob(QByteArrayView structHash, QByteArrayView domainSeparator,
                                   QStringView wallet, quint64 chainId, const EthPrivateKey& key);
    /// A wallet signature wrapped for a session signer, ending in the ERC-6492 magic suffix.
    static QByteArray sessionEnvelope(QByteArrayView blob, QStringView sessionSigner);
    /// A salt from the system CSPRNG: a × 1000 + b with a in [1, 2^31 − 1), b in [0, 1000).
    static qint64 randomSalt();

    /// Whether a builder-code setting is usable: "0x" then exactly 64 hex digits, or the
    /// 64 digits alone.
    static bool isValidBuilderCode(QStringView builderCode) noexcept;
};

} // namespace vexlane
