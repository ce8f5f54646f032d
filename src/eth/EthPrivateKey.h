#pragma once

#include <array>
#include <cstddef>
#include <mutex>

#include <QString>
#include <QStringView>

namespace vexlane {

/// A secp256k1 private key held in one fixed buffer that is wiped when the object dies.
/// It cannot be copied, printed or turned back into text; errors about it never carry any
/// part of the key. Build one per operation from the key's hex text and drop it afterwards,
/// or keep one where the same key signs again and again: it carries its address, derived
/// once.
class EthPrivateKey {
public:
    static constexpr std::size_t kSize = 32;

    /// Decodes 64 hex digits (optional "0x"/"0X" prefix). Throws FormatException for text
    /// that is not hex and ArgumentException when the bytes are not 32 long or are not a
    /// valid key (zero, or not below the group order).
    explicit EthPrivateKey(QStringView hex);
    ~EthPrivateKey();

    EthPrivateKey(const EthPrivateKey&) = delete;
    EthPrivateKey& operator=(const EthPrivateKey&) = delete;

    /// The 32 key bytes, big-endian. Only the signing code reads them.
    const unsigned char* data() const noexcept { return m_bytes.data(); }

    /// The checksummed address of the key: derived on the first call (the costly part of
    /// a key's use after signing), then kept. Safe to call from several threads.
    const QString& address() const;
    /// Whether both hold the same key; the time taken does not depend on where they differ.
    bool sameKey(const EthPrivateKey& other) const noexcept;

private:
    std::array<unsigned char, kSize> m_bytes{};
    mutable std::once_flag m_addressOnce;
    mutable QString m_address;
};

/// Overwrites a buffer in a way the optimiser may not drop.
void secureZero(void* data, std::size_t size) noexcept;

} // namespace vexlane
