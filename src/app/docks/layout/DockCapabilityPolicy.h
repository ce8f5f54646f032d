#pragma once

#include <optional>

namespace vexlane {

/// The six capability switches shared by a policy and a dockable's overrides; an unset
/// switch says nothing about its capability.
struct DockCapabilityFlags {
    std::optional<bool> canClose;
    std::optional<bool> canPin;
    std::optional<bool> canFloat;
    std::optional<bool> canDrag;
    std::optional<bool> canDrop;
    std::optional<bool> canDockAsDocument;

    /// True when at least one switch is set, to true or to false.
    bool anySet() const noexcept
    {
        return canClose || canPin || canFloat || canDrag || canDrop || canDockAsDocument;
    }
};

/// Capability defaults of a dock or of a whole root. An object with identity: several docks
/// may share one, and the layout file keeps that sharing.
class DockCapabilityPolicy : public DockCapabilityFlags {
public:
    DockCapabilityPolicy() = default;
    DockCapabilityPolicy(const DockCapabilityPolicy&) = delete;
    DockCapabilityPolicy& operator=(const DockCapabilityPolicy&) = delete;
};

/// A dockable's own capability overrides. An object with identity, like the policy; it is
/// a type of its own so that a policy member can never hold one.
class DockCapabilityOverrides : public DockCapabilityFlags {
public:
    DockCapabilityOverrides() = default;
    DockCapabilityOverrides(const DockCapabilityOverrides&) = delete;
    DockCapabilityOverrides& operator=(const DockCapabilityOverrides&) = delete;

    /// Whether any switch is set; computed, so a stored value never changes it.
    bool hasAnyOverride() const noexcept { return anySet(); }
};

} // namespace vexlane
