#pragma once

#include <memory>
#include <span>
#include <vector>

#include <QObject>
#include <QSize>
#include <QUrl>
#include <QVariantMap>

#include "themes/ThemeData.h"

namespace vexlane {
class FakeClock;
}

class QQuickWindow;

namespace vexlane::screens {

/// What a screen's set-up gets: the fixed clock every time on screen reads, and the
/// variant being drawn.
struct ScreenContext {
    FakeClock& clock;
    ThemeVariant variant;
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
    QSize size; // the image's size
    /// Pointer input sent once the screen is shown (a hover, a click); none by default.
    void (*interact)(QQuickWindow&) = nullptr;
};

/// Every screen, in the order they are drawn.
std::span<const Screen> allScreens();

/// The address of a screen's QML file.
QUrl screenUrl(const Screen& screen);

} // namespace vexlane::screens
