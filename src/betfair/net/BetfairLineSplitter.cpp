#include "BetfairLineSplitter.h"

#include <algorithm>
#include <cstring>

namespace vexlane {

bool BetfairLineSplitter::tryReadLine(QByteArrayView& buffer, QByteArrayView& line) noexcept
{
    const auto* begin = buffer.data();
    // An empty view may have no data at all, which memchr must not see.
    const auto* lf =
        buffer.isEmpty()
            ? nullptr
            : static_cast<const char*>(std::memchr(begin, '\n', size_t(buffer.size())));
    if (!lf) {
        line = {};
        return false;
    }
    qsizetype length = lf - begin;
    if (length > 0 && begin[length - 1] == '\r')
        --length;
    line = QByteArrayView(begin, length);
    buffer = buffer.sliced(lf - begin + 1);
    return true;
}

void BetfairLineSplitter::append(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    char* at = reserve(bytes.size());
    std::memcpy(at, bytes.data(), size_t(bytes.size()));
    commit(bytes.size());
}

char* BetfairLineSplitter::reserve(qsizetype count)
{
    const qsizetype used = m_data.size();
    if (m_data.capacity() < used + count)
        m_data.reserve(std::max(used + count, m_data.capacity() * 2));
    m_data.resize(used + count);
    m_reserved = count;
    return m_data.data() + used;
}

void BetfairLineSplitter::commit(qsizetype written)
{
    // reserve() grew the array by the full request; give back what was not written.
    m_data.chop(m_reserved - written);
    m_reserved = 0;
}

void BetfairLineSplitter::compact()
{
    if (m_start == 0)
        return;
    if (m_start == m_data.size()) {
        m_data.resize(0); // keeps the capacity
    } else {
        m_data.remove(0, m_start);
    }
    m_scanned = std::max<qsizetype>(0, m_scanned - m_start);
    m_start = 0;
}

} // namespace vexlane
