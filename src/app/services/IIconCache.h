#pragma once

#include <QImage>
#include <QString>

#include <QCoro/QCoroTask>

namespace vexlane {

/// Turns an exchange's icon address into a small picture (64 pixels wide), downloading it
/// once and keeping the bytes in the data folder's icon folder so that later runs read them
/// from disk. Every address is loaded at most once per run, however many callers ask; a
/// failed load is not retried until the program restarts. UI thread only.
class IIconCache {
public:
    virtual ~IIconCache();

    /// The picture at `address`; a null image when the address is not an absolute https
    /// address, or the picture cannot be read, downloaded or decoded. Never throws.
    virtual QCoro::Task<QImage> getAsync(QString address) = 0;
};

} // namespace vexlane
