#pragma once

#include "app/docks/layout/DockBase.h"

namespace vexlane {

/// The dock of the documents (the chart).
class DocumentDock : public DockBase {
public:
    static constexpr DockLevel kLevel = DockLevel::DocumentDock;

    bool canCreateDocument() const { return m_canCreateDocument; }
    void setCanCreateDocument(bool value);
    bool enableWindowDrag() const { return m_enableWindowDrag; }
    void setEnableWindowDrag(bool value);
    DocumentLayoutMode layoutMode() const { return m_layoutMode; }
    void setLayoutMode(DocumentLayoutMode value);
    DocumentTabLayout tabsLayout() const { return m_tabsLayout; }
    void setTabsLayout(DocumentTabLayout value);
    DocumentCloseButtonShowMode closeButtonShowMode() const { return m_closeButtonShowMode; }
    void setCloseButtonShowMode(DocumentCloseButtonShowMode value);
    /// What the dock shows while it holds no document; compared by value.
    const QVariant& emptyContent() const { return m_emptyContent; }
    void setEmptyContent(const QVariant& value);

protected:
    DocumentDock() = default;

private:
    bool m_canCreateDocument = false;
    bool m_enableWindowDrag = false;
    DocumentLayoutMode m_layoutMode = DocumentLayoutMode::Tabbed;
    DocumentTabLayout m_tabsLayout = DocumentTabLayout::Top;
    DocumentCloseButtonShowMode m_closeButtonShowMode = DocumentCloseButtonShowMode::Always;
    QVariant m_emptyContent = QVariant(QStringLiteral("No documents open"));
};

} // namespace vexlane
