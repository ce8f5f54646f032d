#pragma once

#include <cstddef>
#include <string_view>

#include <QByteArray>
#include <QString>
#include <QStringView>

#include "base/json/JsonOptions.h"

// Text pieces of the JSON layer: error prefixes and string escaping.
namespace vexlane::jsontext {

/// "Betfair JSON: " for the component "Betfair", "JSON: " without one.
QString errorPrefix(std::string_view component);

/// Appends `text` as a quoted JSON string.
void appendQuoted(QByteArray& out, QStringView text, JsonEscaping escaping);
/// The same for UTF-8 input; a malformed byte sequence is written as U+FFFD.
void appendQuoted(QByteArray& out, std::string_view utf8, JsonEscaping escaping);

} // namespace vexlane::jsontext

namespace vexlane::jsondetail {

/// Short texts that come again and again in a stream of documents (message kinds, market
/// ids, status words): the last text seen per slot is kept, and the same bytes read again
/// give a shared copy of it rather than a new allocation. Belongs to one reader, so one
/// thread.
class TextCache {
public:
    QString text(std::string_view utf8);

private:
    static constexpr size_t kSlots = 64;
    static constexpr size_t kMaxBytes = 32;
    struct Slot {
        QString text;
        size_t size = 0; // 0: empty slot (empty texts are never kept)
        char bytes[kMaxBytes];
    };
    Slot m_slots[kSlots];
};

} // namespace vexlane::jsondetail
