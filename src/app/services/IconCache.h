#pragma once

#include <memory>

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>
#include <QUrl>

#include "app/services/IIconCache.h"
#include "base/Logger.h"
#include "base/async/SharedTask.h"

class QNetworkAccessManager;

namespace vexlane {

/// The program's icon cache. Icons are fetched only from addresses SafeRequest allows (https,
/// plain http only from the loopback host); their bytes are kept only once they decode, under
/// a name made from a hash of the whole address, so no text from outside names a file.
/// Bodies above kMaxBytes (an AnswerCap of that bound) and pictures larger than kMaxSide on a
/// side are refused, and SVG is never rendered.
class IconCache final : public IIconCache {
public:
    static constexpr int kWidth = 64;
    static constexpr qint64 kMaxBytes = 2 * 1024 * 1024;
    static constexpr int kMaxSide = 4096;
    static constexpr int kTimeoutMs = 10'000;

    /// Keeps the files in `folder` (created on the first save); with an empty `folder` it
    /// reads and keeps none (a session that keeps nothing).
    IconCache(Logger logger, QString folder);
    ~IconCache() override;

    QCoro::Task<QImage> getAsync(QString address) override;

    /// The address as a URL that may be fetched; an invalid URL when it is empty, relative,
    /// ill-formed, needs escaping, or is not one SafeRequest allows.
    static QUrl fetchableUrl(const QString& address);
    /// The cache file's name for an address: the first 32 upper-case hexadecimal digits of
    /// the SHA-256 of its UTF-8 bytes, plus the last path segment's extension when it is a
    /// picture's (".png", ".jpg", ".jpeg", ".gif", ".webp", ".ico"; lower-cased).
    static QString fileNameFor(const QString& address, const QUrl& url);
    /// The bytes decoded and scaled to kWidth pixels wide; throws when they are not a
    /// picture of an accepted format or are too large.
    static QImage decode(const QByteArray& bytes);

private:
    QCoro::Task<QImage> loadAsync(QString address, QUrl url);
    QCoro::Task<QByteArray> downloadAsync(QUrl url);
    /// Decodes, logging a failure; a null image then.
    QImage decodeLogged(const QByteArray& bytes) const;
    void save(const QString& path, const QByteArray& bytes) const;

    Logger m_logger;
    QString m_folder;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QHash<QString, std::shared_ptr<SharedTask<QImage>>> m_icons;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace vexlane
