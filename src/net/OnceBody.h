#pragma once

#include <algorithm>
#include <cstring>
#include <utility>

#include <QByteArray>
#include <QIODevice>

namespace vexlane {

/// A request body that can be read once. Qt's HTTP stack sends a request again by itself
/// when its connection drops before the answer begins; a body it cannot rewind makes that
/// attempt fail instead, so that a call that changes something (an order) never goes out
/// twice.
class OnceBody final : public QIODevice {
public:
    explicit OnceBody(QByteArray data) : m_data(std::move(data)) { open(QIODevice::ReadOnly); }

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override
    {
        return m_data.size() - m_read + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = std::min<qint64>(maxSize, m_data.size() - m_read);
        if (n <= 0)
            return m_read >= m_data.size() ? -1 : 0;
        std::memcpy(data, m_data.constData() + m_read, size_t(n));
        m_read += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_read = 0;
};

} // namespace vexlane
