#pragma once

#include <memory>
#include <unordered_set>
#include <vector>

#include <QtGlobal>

namespace vexlane {

class RootDock;

/// Owns every object of one layout: docks, panels, windows, lists and capability objects.
/// The objects refer to each other by plain pointers, which stay valid as long as the
/// layout lives; two layouts share no object.
class DockLayout {
public:
    DockLayout() = default;
    DockLayout(const DockLayout&) = delete;
    DockLayout& operator=(const DockLayout&) = delete;

    /// A new object of type T owned by this layout.
    template <typename T, typename... Args> T* create(Args&&... args)
    {
        auto object = std::make_shared<T>(std::forward<Args>(args)...);
        T* raw = object.get();
        m_addresses.insert(raw);
        m_objects.push_back(std::move(object));
        return raw;
    }

    /// The layout's root dock (the workspace's, not a floating window's); none until set.
    RootDock* root() const noexcept { return m_root; }
    void setRoot(RootDock* root) noexcept { m_root = root; }

    /// How many objects the layout owns.
    qsizetype objectCount() const noexcept { return qsizetype(m_objects.size()); }
    /// Whether `object` belongs to this layout.
    bool owns(const void* object) const { return m_addresses.contains(object); }

private:
    // Held as shared_ptr<void> so one container owns objects of every type; each still
    // dies through its own destructor.
    std::vector<std::shared_ptr<void>> m_objects;
    std::unordered_set<const void*> m_addresses;
    RootDock* m_root = nullptr;
};

} // namespace vexlane
