#pragma once

#include <memory>
#include <vector>

#include <QUrl>

class QQmlComponent;
class QQmlEngine;

namespace vexlane {

/// Starts reading QML files, with every type they import, on the engine's loader thread while
/// the caller goes on with other work. A component made later from one of the files finds its
/// types read, or waits only for what is left; a file that cannot be read fails there as it
/// would have without this. The reads are held until this goes, which must be before the
/// engine. UI thread only.
class QmlPreload {
public:
    explicit QmlPreload(QQmlEngine& engine);
    ~QmlPreload();
    QmlPreload(const QmlPreload&) = delete;
    QmlPreload& operator=(const QmlPreload&) = delete;

    /// Starts reading `file`; nothing when it is already being read here.
    void add(const QUrl& file);

    /// Does on this thread what the loader thread is waiting here for, if anything: the
    /// loader sets each module it imports up for the engine on the engine's own thread and
    /// stops until that is done. Called between the steps that follow add(), it keeps the
    /// reading going while this thread works; it returns at once when nothing waits.
    void answerLoader() const;

private:
    QQmlEngine& m_engine;
    std::vector<std::unique_ptr<QQmlComponent>> m_reads;
};

} // namespace vexlane
