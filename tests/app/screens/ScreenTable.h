#pragma once

#include <memory>
#include <span>
#include <vector>

#include <QObject>
#include <QSize>
#include <QUrl>
#include <QVariantMap>

#include "api/StockType.h"
#include "themes/ThemeData.h"

namespace vexlane {
class FakeClock;
}
namespace vexlane::fakes {
class FakeStock;
}

class QQuickWindow;

namespace vexlane::screens {

/// What a screen's set-up gets: the fixed clock every time on screen reads, the variant
/// being drawn, and on request an exchange of its own.
struct ScreenContext {
    FakeClock& clock;
    ThemeVariant variant;

    /// A new FakeStock of `kind`, logged in and made the session's current adapter for this
    /// screen only: its set-up fills it with the data the screen shows, and no other screen
    /// sees that data. Asked again, the same stock. When the context ends, the screens'
    /// shared session is current again.
    fakes::FakeStock& stock(StockType kind);

    ~ScreenContext();

    std::shared_ptr<fakes::FakeStock> own = nullptr;
};

/// What a set-up builds: the root's initial properties (view models, fake data) and the
/// objects that must live while the screen is drawn.
struct ScreenSetup {
    QVariantMap properties;
    std::vector<std::unique_ptr<QObject>> owned;
};

/// One screen of the screenshot program. To add one, write its set-up function and add a
/// row to the table in ScreenTable.cpp.
struct Screen {
    const char* name;                     // file name: <name>-<light|dark>.png
    ScreenSetup (*setUp)(ScreenContext&); // builds its fake data
    /// File under src/app/qml without ".qml"; "screens/<name>": a page of this program's
    /// own module (qml/<name>.qml here).
    const char* qml;
    QSize size; // the image's size; a height of 0: the window's own (a window sized to its text)
    /// Pointer input sent once the screen is shown (a hover, a click); none by default.
    void (*interact)(QQuickWindow&) = nullptr;
};

/// Every screen, in the order they are drawn.
std::span<const Screen> allScreens();

/// The address of a screen's QML file.
QUrl screenUrl(const Screen& screen);

} // namespace vexlane::screens
