#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>

namespace vexlane::test {

/// Stands in for the system's browser: records the addresses it was asked to open.
class BrowserStub : public QObject {
    Q_OBJECT

public:
    QStringList opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened.append(url.toString()); }
};

} // namespace vexlane::test
