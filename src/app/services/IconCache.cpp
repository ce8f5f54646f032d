/*
 * Turns icon addresses into small scaled pictures, from a disk folder when possible and otherwise
 * over the network. getAsync() checks the address and keeps one shared task per address; that task
 * runs loadAsync(), which tries the cached file, then downloads, decodes and saves the original
 * bytes. Failures below getAsync() travel as exceptions up to loadAsync() or decodeLogged(), which
 * log them and answer with a null image. Code that resumes after the download must check m_alive
 * before it touches a member, because the cache may be gone by then.
 */
#include "app/services/IconCache.h"

#include <algorithm>
#include <exception>
#include <utility>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>

#include "base/Error.h"
#include "base/PrivateFiles.h"
#include "base/async/Async.h"
#include "net/HttpExchange.h"
#include "net/SafeRequest.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

/// Picture formats decoded here, as QImageReader names them. SVG and the like stay out:
/// a picture from outside is only ever decoded, never rendered as a document.
bool acceptedFormat(const QByteArray& format)
{
    static const QList<QByteArray> kFormats{"png", "jpeg", "jpg", "gif", "webp", "ico"};
    return kFormats.contains(format.toLower());
}

/// Extensions kept on cache file names.
bool acceptedExtension(const QString& extension)
{
    static const QStringList kExtensions{u"png"_s, u"jpg"_s,  u"jpeg"_s,
                                         u"gif"_s, u"webp"_s, u"ico"_s};
    return kExtensions.contains(extension);
}

} // namespace

IconCache::IconCache(Logger logger, QString folder)
    : m_logger(std::move(logger)), m_folder(std::move(folder)),
      m_network(std::make_unique<QNetworkAccessManager>())
{
    m_network->setTransferTimeout(kTimeoutMs);
}

IconCache::~IconCache() = default;

QCoro::Task<QImage> IconCache::getAsync(QString address)
{
    // A finished task stays in the map, whether it gave a picture or a null image, so a failed
    // address is not loaded again. Refused addresses are not stored; they are simply checked anew.
    std::shared_ptr<SharedTask<QImage>> icon = m_icons.value(address);
    if (!icon) {
        const QUrl url = fetchableUrl(address);
        if (!url.isValid())
            co_return QImage();
        // The one run starts in get() below, while this cache is certainly alive.
        icon = std::make_shared<SharedTask<QImage>>(
            [this, address, url]() { return loadAsync(address, url); });
        m_icons.insert(address, icon);
    }
    // The local `icon` keeps the shared task alive across the wait, even if the map that also
    // holds it is destroyed.
    QCoro::Task<QImage> wait = icon->get();
    QImage image = co_await std::move(wait);
    co_return image;
}

QUrl IconCache::fetchableUrl(const QString& address)
{
    if (address.isEmpty())
        return {};
    // Only text that is a complete address as it stands: nothing to escape, no blanks.
    for (const QChar c : address) {
        // Refuses control characters and the space (up to 0x20), DEL and everything beyond ASCII
        // (from 0x7F), and the backslash.
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F || c == u'\\')
            return {};
    }
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return {};
    return SafeRequest::allows(url) ? url : QUrl();
}

QString IconCache::fileNameFor(const QString& address, const QUrl& url)
{
    // The hash covers the whole address, query included, so addresses that differ only there get
    // different files. The first 32 hex digits keep 128 bits of it.
    QString name = QString::fromLatin1(
        QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex().toUpper());
    name.truncate(32);
    const QString path = url.path(QUrl::FullyEncoded);
    const QString segment = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = segment.lastIndexOf(u'.');
    // For a path ending in "/a/logo.PNG" the segment is "logo.PNG" and the name ends in ".png";
    // for "logo.svg" or a segment without a dot it is the bare 32 digits. The extension is only
    // cosmetic, since decode() goes by the bytes.
    if (dot >= 0) {
        const QString extension = segment.mid(dot + 1).toLower();
        if (acceptedExtension(extension))
            name += u'.' + extension;
    }
    return name;
}

QImage IconCache::decode(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // The format comes from the content, not from the file name or address, and the reader below
    // is then held to it.
    const QByteArray format = QImageReader::imageFormat(&buffer);
    if (!acceptedFormat(format))
        throw FormatException(u"The bytes are not a picture of an accepted format"_s);
    QImageReader reader(&buffer, format);
    // The size comes from the header, so an oversized picture is refused before its pixels are
    // decoded. Some pictures report no valid size up front, which is why the decoded image is
    // measured again below.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kMaxSide || size.height() > kMaxSide))
        throw FormatException(u"The picture is larger than %1 by %1 pixels"_s.arg(kMaxSide));
    QImage image = reader.read();
    if (image.isNull())
        throw FormatException(reader.errorString());
    if (image.width() > kMaxSide || image.height() > kMaxSide)
        throw FormatException(u"The picture is larger than %1 by %1 pixels"_s.arg(kMaxSide));
    // A very wide strip keeps at least one row rather than vanishing.
    const int height = std::max(1, qRound(double(image.height()) * kWidth / image.width()));
    // The height already carries the proportions, so the aspect ratio is ignored here. At a width
    // of 64, a 200 by 100 picture becomes 64 by 32, and a 1000 by 5 strip computes to 0.32, rounds
    // to 0 and is raised to 1. Smaller pictures are enlarged.
    return image.scaled(kWidth, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage IconCache::decodeLogged(const QByteArray& bytes) const
{
    try {
        return decode(bytes);
    } catch (const std::exception& e) {
        m_logger.debug(e, u"Failed to decode icon");
        return {};
    }
}

QCoro::Task<QImage> IconCache::loadAsync(QString address, QUrl url)
{
    // A weak reference taken while the cache exists; it expires with the cache and can be tested
    // after the wait without touching `this`.
    const std::weak_ptr<int> alive = m_alive;
    const QString path =
        m_folder.isEmpty() ? QString() : QDir(m_folder).filePath(fileNameFor(address, url));
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            // Bounds the memory used, whatever the size of the file on disk.
            const QByteArray bytes = file.read(kMaxBytes + 1);
            // Once the file has been read its bytes decide the result, even when they do not
            // decode. Only a failure to open or read it goes on to the download.
            if (file.error() == QFileDevice::NoError)
                co_return decodeLogged(bytes);
        }
        m_logger.debug(IOException(file.errorString()), u"Failed to read cached icon {0}", path);
    }
    QByteArray bytes;
    try {
        QCoro::Task<QByteArray> download = downloadAsync(url);
        bytes = co_await std::move(download);
    } catch (const std::exception& e) {
        // The logger belongs to the cache, so it may be used only while the cache lives.
        if (!alive.expired())
            m_logger.debug(e, u"Failed to load icon {0}", address);
        co_return QImage();
    }
    if (alive.expired())
        co_return QImage();
    // Only bytes that decode are kept, so a page of text never lands in the folder.
    QImage image = decodeLogged(bytes);
    // The downloaded bytes are stored rather than the scaled image, so a later run decodes and
    // scales them the same way.
    if (!image.isNull())
        save(path, bytes);
    co_return image;
}

QCoro::Task<QByteArray> IconCache::downloadAsync(QUrl url)
{
    QNetworkRequest request(url);
    // The address was checked only before the first request; this policy keeps a redirect from
    // leading from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    // The transfer time-out only counts silence; this one bounds the whole download.
    QCoro::Task<HttpOutcome> sending =
        HttpExchange::sendAsync(m_network.get(), HttpExchange::Verb::Get, request, QByteArray(),
                                kTimeoutMs, Clock::system(), {}, kMaxBytes);
    HttpOutcome answer = co_await std::move(sending);
    switch (answer.end) {
    case HttpOutcome::End::Canceled:
    case HttpOutcome::End::TimedOut:
        throw TimeoutException(u"The icon did not arrive within %1 ms"_s.arg(kTimeoutMs));
    case HttpOutcome::End::NoAnswer:
    case HttpOutcome::End::TooLarge:
        throw HttpRequestException(answer.error);
    case HttpOutcome::End::Answered:
        break;
    }
    // An answer can arrive and still carry an error, such as a refusing HTTP status; its body must
    // not pass for a picture.
    if (!answer.error.isEmpty())
        throw HttpRequestException(u"HTTP %1: %2"_s.arg(answer.status).arg(answer.error));
    // A member of a local is not moved implicitly on return, so without the move the bytes would
    // be copied.
    co_return std::move(answer.body);
}

void IconCache::save(const QString& path, const QByteArray& bytes) const
{
    // Without a folder the path is empty too and nothing is cached on disk. Failures further down
    // are only logged, as the caller already has its picture.
    if (m_folder.isEmpty())
        return;
    if (!PrivateFiles::makeFolder(m_folder)) {
        m_logger.debug(IOException(u"The folder could not be created"_s),
                       u"Failed to cache icon {0}", path);
        return;
    }
    // The bytes go to a temporary file that replaces the target only on commit(), so an
    // interrupted write leaves no half picture for a later run to read.
    QSaveFile file(path);
    const bool opened = file.open(QIODevice::WriteOnly);
    if (opened)
        PrivateFiles::restrict(file);
    // The order matters: nothing is written unless the file opened, and a short write skips the
    // commit, which discards the temporary file.
    if (!opened || file.write(bytes) != bytes.size() || !file.commit())
        m_logger.debug(IOException(file.errorString()), u"Failed to cache icon {0}", path);
}

} // namespace vexlane
