#pragma once

#include "app/services/ILinkService.h"

namespace vexlane::screens {

/// A link service that always reports one state.
class FixedLink final : public ILinkService {
public:
    explicit FixedLink(StockLink link) : m_link(link) {}
    StockLink state() const override { return m_link; }
    void watch() override {}

private:
    StockLink m_link;
};

} // namespace vexlane::screens
