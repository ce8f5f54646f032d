#include "app/docks/layout/DocumentDock.h"

namespace vexlane {

void DocumentDock::setCanCreateDocument(bool value)
{
    setProperty(m_canCreateDocument, value, DockMember::CanCreateDocument);
}

void DocumentDock::setEnableWindowDrag(bool value)
{
    setProperty(m_enableWindowDrag, value, DockMember::EnableWindowDrag);
}

void DocumentDock::setLayoutMode(DocumentLayoutMode value)
{
    setProperty(m_layoutMode, value, DockMember::LayoutMode);
}

void DocumentDock::setTabsLayout(DocumentTabLayout value)
{
    setProperty(m_tabsLayout, value, DockMember::TabsLayout);
}

void DocumentDock::setCloseButtonShowMode(DocumentCloseButtonShowMode value)
{
    setProperty(m_closeButtonShowMode, value, DockMember::CloseButtonShowMode);
}

void DocumentDock::setEmptyContent(const QVariant& value)
{
    setProperty(m_emptyContent, value, DockMember::EmptyContent);
}

} // namespace vexlane
