#pragma once
// Shared by the benchmarks that draw the program's windows offscreen.
#include <algorithm>
#include <cstddef>
#include <vector>

#include <QFile>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>

namespace vexlane::bench {

/// The offscreen platform with the basic render loop and the software scene graph (no vsync,
/// so frame figures measure drawing), and the settings in a folder of their own. Call before
/// the application is made; `configHome` must outlive it.
inline void useOffscreenSoftware(const QTemporaryDir& configHome)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QSG_RENDER_LOOP", "basic");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

/// The sample at `fraction` (0.5 the median) of `samples`, reordering them; 0 when empty.
inline double percentile(std::vector<double>& samples, double fraction)
{
    if (samples.empty())
        return 0;
    const size_t at = std::min(samples.size() - 1, size_t(fraction * double(samples.size())));
    std::nth_element(samples.begin(), samples.begin() + std::ptrdiff_t(at), samples.end());
    return samples[at];
}

} // namespace vexlane::bench
