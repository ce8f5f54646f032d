#pragma once

#include <memory>

#include <QString>

namespace vexlane {

class DockLayout;
class RootDock;

/// Keeps the workspace's layout between sessions in "layout.json" in the workspace folder.
class LayoutStore {
public:
    /// The layout file: "layout.json" in the folder "Vexlane.App.Docks" beside the data
    /// folder.
    static QString filePath();

    /// The stored layout, or none when there is no file or it cannot be used (unreadable,
    /// not a layout, the text null). Never throws; the file is left as it is.
    std::shared_ptr<DockLayout> load() const;
    /// Replaces the file with the layout under `root`, making the folder when needed. The
    /// text is made first and the file replaced in one step, so a failure (thrown as
    /// JsonException or IOException) keeps the previous file whole.
    void save(const RootDock& root) const;
    /// Deletes the file when there is one. IOException when it cannot be deleted.
    void forget() const;
};

} // namespace vexlane
