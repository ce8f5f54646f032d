#pragma once

#include <array>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace vexlane {

class EthPrivateKey;

/// A recoverable secp256k1 signature: R and S big-endian, V = 27 + recovery id.
struct EthSignature {
    std::array<unsigned char, 32> r{};
    std::array<unsigned char, 32> s{};
    int v = 27;
};

/// Ethereum primitives: hex, Keccak-256, EIP-55 addresses and recoverable signing.
/// Everything is stateless and may run on any thread. Functions that take a key as hex
/// text decode it into an EthPrivateKey for the call only; pass an EthPrivateKey directly
/// to sign several digests with one decoded key.
class EthCrypto {
public:
    EthCrypto() = delete;

    /// Bytes of hex text: an optional "0x"/"0X" prefix, then an even number of digits of
    /// either case. Throws FormatException for an odd digit count or a non-hex character.
    static QByteArray fromHex(QStringView hex);
    /// "0x" followed by the lower-case hex of the bytes.
    static QString toHex(QByteArrayView bytes);

    /// Ethereum's Keccak-256 (original padding, not SHA3-256): always 32 bytes.
    static QByteArray keccak256(QByteArrayView data);

    /// EIP-55 mixed-case form of an address ("0x" prefix optional in the input, always
    /// lower-case "0x" in the output). Throws ArgumentException past 64 characters.
    static QString toChecksumAddress(QStringView address);
    /// Checksummed address of a public key given uncompressed: 65 bytes starting 0x04,
    /// or the 64 bytes X‖Y. Throws ArgumentException for any other length.
    static QString addressOf(QByteArrayView publicKey);
    /// Checksummed address of a private key, derived anew on every call; a key object that
    /// signs often gives it once through EthPrivateKey::address().
    static QString deriveAddress(const EthPrivateKey& key);
    static QString deriveAddress(QStringView privateKeyHex);

    /// Signs a 32-byte digest: RFC 6979 nonce, S in the lower half of the group order.
    /// Throws ArgumentException for a digest of another length or a bad key, and
    /// CryptographicException when the library refuses to sign.
    static EthSignature signHash(QByteArrayView digest, const EthPrivateKey& key);
    static EthSignature signHash(QByteArrayView digest, QStringView privateKeyHex);
    /// The signature as 65 bytes R‖S‖V, the form every signature leaves the program in.
    static QByteArray signDigest(QByteArrayView digest, const EthPrivateKey& key);
    static QByteArray signDigest(QByteArrayView digest, QStringView privateKeyHex);

    /// The checksummed address of the key that made `signature` (65 bytes R‖S‖V, V being
    /// 27 or 28, or the bare recovery id 0 or 1) over a 32-byte digest; nullopt when no key
    /// made it: a digest or signature of another length, another V, or R and S that are not
    /// a signature. A verifier compares the result with the address it expects.
    static std::optional<QString> recoverAddress(QByteArrayView digest, QByteArrayView signature);

    /// Exactly 32 bytes: a shorter input right-aligned after zero bytes, a longer one cut
    /// to its last 32 bytes.
    static QByteArray pad32(QByteArrayView bytes);

    /// EIP-712 digest to sign: Keccak-256 of 0x19 0x01 ‖ domain separator ‖ struct hash.
    static QByteArray eip712Digest(QByteArrayView domainSeparator, QByteArrayView structHash);

    /// The text without a leading "0x" or "0X".
    static QStringView stripHexPrefix(QStringView hex) noexcept;
    /// Throws FormatException unless the text is an even number of hex digits (no prefix).
    static void checkHexDigits(QStringView digits);
    /// Decodes checked hex digits (no prefix) into digits.size() / 2 bytes at out.
    static void decodeHexInto(QStringView digits, unsigned char* out) noexcept;
};

} // namespace vexlane
