/*
 * Adds new documents to a dock and arranges the existing ones as MDI windows, mostly on behalf of
 * the commands made in the constructor. An arranging command takes its area from its parameter or
 * from the documents' present bounds, the area is reduced to finite numbers, and state and bounds
 * are then written to each Tool or Document in list order. Children of other kinds are neither
 * counted nor moved. The commands act only while canArrange() holds, but cascade and the two
 * tilings, when called directly, test just for documents and not for the mode.
 */
#include "app/docks/layout/DocumentDock.h"

#include <algorithm>
#include <cmath>

#include <QRectF>
#include <QSizeF>

#include "app/docks/layout/Document.h"
#include "app/docks/layout/DockFactory.h"
#include "app/docks/layout/Tool.h"
#include "app/mvvm/RelayCommand.h"

namespace vexlane {

namespace {

// Calls `f` with each child that has MDI members, as a Tool or a Document, in list order.
template <typename F> void forEachDocument(const DockableList* children, F&& f)
{
    // A dock without a list counts as one without documents, so callers need not test for null.
    if (!children)
        return;
    for (DockableBase* child : *children) {
        // Tool and Document share no base that declares the MDI members, so each is cast on its
        // own and `f` must accept both types.
        if (auto* tool = dynamic_cast<Tool*>(child))
            f(*tool);
        else if (auto* document = dynamic_cast<Document*>(child))
            f(*document);
    }
}

// Counts through the same walk that the arranging functions use, so their index runs from 0 to
// exactly count - 1.
int documentCount(const DockableList* children)
{
    int count = 0;
    forEachDocument(children, [&count](auto&) { ++count; });
    return count;
}

// The area the documents are laid out in: a corner that is not a number counts as 0, and
// so does a size that is not a number, endless or below zero, so every document gets
// finite bounds.
DockRect validArea(const DockRect& area)
{
    const auto coordinate = [](double v) { return std::isfinite(v) ? v : 0.0; };
    const auto length = [](double v) { return std::isfinite(v) && v > 0 ? v : 0.0; };
    return {coordinate(area.x), coordinate(area.y), length(area.width), length(area.height)};
}

} // namespace

// The commands look at the dock when they run, so a later change of mode, children or document
// factory needs no new command.
DocumentDock::DocumentDock()
    : m_createDocument(new RelayCommand([this]() { createNewDocument(); },
                                        [this]() { return canCreateNewDocument(); }, this)),
      m_cascadeDocuments(arrangeCommand(&DocumentDock::cascade)),
      m_tileDocumentsHorizontal(arrangeCommand(&DocumentDock::tileHorizontal)),
      m_tileDocumentsVertical(arrangeCommand(&DocumentDock::tileVertical)),
      m_restoreDocuments(
          new RelayCommand([this]() { restore(); }, [this]() { return canArrange(); }, this))
{
}

RelayCommand* DocumentDock::arrangeCommand(void (DocumentDock::*arrange)(const DockRect&))
{
    return new RelayCommand(
        RelayCommand::Action([this, arrange](const QVariant& parameter) {
            // Tested again inside the action, because the arranging functions do not check the
            // mode themselves: running the action in a tabbed dock must not move anything.
            if (canArrange())
                (this->*arrange)(arrangeArea(parameter));
        }),
        [this]() { return canArrange(); }, this);
}

// An empty list is enough, a null one is not. The separate canCreateDocument flag is not
// consulted.
bool DocumentDock::canCreateNewDocument() const
{
    return m_documentFactory && visibleDockables();
}

DockableBase* DocumentDock::createNewDocument()
{
    if (!canCreateNewDocument())
        return nullptr;
    // A copy: the function may replace itself.
    const DockDocumentFactory make = m_documentFactory;
    DockableBase* document = make();
    // Fetched after the function has run, since that function may have changed the dock's list. A
    // document it has already added itself is refused below, so that no child is listed twice.
    DockableList* children = visibleDockables();
    if (!document || !children || children->contains(document))
        return nullptr;
    // The document joins the list before it is initialised and activated, so both steps find it
    // among the children.
    children->append(document);
    DockFactory* f = factory();
    if (f)
        f->initDockable(document, this);
    else
        document->setOwner(this);
    // Activation works without a dock factory; focus is kept by the factory and is skipped when
    // there is none.
    navigation().activate(document);
    if (f)
        f->setFocusedDockable(this, document);
    return document;
}

bool DocumentDock::canArrange() const
{
    return m_layoutMode == DocumentLayoutMode::Mdi && documentCount(visibleDockables()) > 0;
}

DockRect DocumentDock::arrangeArea(const QVariant& parameter) const
{
    // The type must match exactly: an integer QRect or QSize is not converted and leads to the
    // documents' bounds instead.
    if (parameter.typeId() == QMetaType::QRectF) {
        const QRectF r = parameter.toRectF();
        return {r.x(), r.y(), r.width(), r.height()};
    }
    if (parameter.typeId() == QMetaType::QSizeF) {
        const QSizeF s = parameter.toSizeF();
        return {0, 0, s.width(), s.height()};
    }
    QRectF around;
    forEachDocument(visibleDockables(), [&around](auto& document) {
        const DockRect b = document.mdiBounds();
        const QRectF r(b.x, b.y, b.width, b.height);
        // Documents without a positive width and height are left out, so they do not stretch the
        // result to their corner. Bounds of 100 by 80 at (0, 0) and at (50, 40) give 150 by 120 at
        // (0, 0); with no sized document the result is all zeros.
        if (r.isValid())
            around = around.isNull() ? r : around.united(r);
    });
    return {around.x(), around.y(), around.width(), around.height()};
}

void DocumentDock::cascade(const DockRect& given)
{
    const int count = documentCount(visibleDockables());
    if (count == 0)
        return;
    const DockRect area = validArea(given);
    const double offset = kCascadeStep * (count - 1);
    // Every document loses the room that the steps need, but never more than half the area. Three
    // documents in 800 by 600 have an offset of 48 and become 752 by 552. Ten in 400 by 300 have
    // an offset of 216, so the half applies and they become 200 by 150.
    const double width = std::max(area.width - offset, area.width / 2);
    const double height = std::max(area.height - offset, area.height / 2);
    // Where the area has no room for one more step the cascade starts again at its corner.
    // The steps are counted in range before they become a number of windows: an area of no
    // size or one beyond every screen gives the corner alone.
    const double steps = std::min(area.width - width, area.height - height) / kCascadeStep;
    // In the case of ten documents, min(200, 150) / 24 is 6.25, so 7 positions fit and the eighth
    // document starts again at the corner.
    const int fitting = 1 + (steps >= 1 ? int(std::min(steps, double(count))) : 0);
    int i = 0;
    forEachDocument(visibleDockables(), [&](auto& document) {
        const double step = kCascadeStep * (i % fitting);
        document.setMdiState(MdiWindowState::Normal);
        document.setMdiBounds({area.x + step, area.y + step, width, height});
        document.setMdiZIndex(i);
        ++i;
    });
}

// The stacking order is left alone, as the strips do not overlap. Four documents in a height of
// 600 get 150 each, the third starting at 300 below the top of the area.
void DocumentDock::tileHorizontal(const DockRect& given)
{
    const int count = documentCount(visibleDockables());
    if (count == 0)
        return;
    const DockRect area = validArea(given);
    const double height = area.height / count;
    int i = 0;
    forEachDocument(visibleDockables(), [&](auto& document) {
        document.setMdiState(MdiWindowState::Normal);
        document.setMdiBounds({area.x, area.y + height * i, area.width, height});
        ++i;
    });
}

void DocumentDock::tileVertical(const DockRect& given)
{
    const int count = documentCount(visibleDockables());
    if (count == 0)
        return;
    const DockRect area = validArea(given);
    const double width = area.width / count;
    int i = 0;
    forEachDocument(visibleDockables(), [&](auto& document) {
        document.setMdiState(MdiWindowState::Normal);
        // Each position is worked out from the index, not added up, so rounding does not build up:
        // a width of 900 for three documents gives columns at 0, 300 and 600.
        document.setMdiBounds({area.x + width * i, area.y, width, area.height});
        ++i;
    });
}

// Checks canArrange() itself, because its command calls it directly. Only the state is written, so
// each document keeps the bounds it already has.
void DocumentDock::restore()
{
    if (!canArrange())
        return;
    forEachDocument(visibleDockables(),
                    [](auto& document) { document.setMdiState(MdiWindowState::Normal); });
}
void DocumentDock::setCanCreateDocument(bool value)
{
    setProperty(m_canCreateDocument, value, DockMember::CanCreateDocument);
}

void DocumentDock::setEnableWindowDrag(bool value)
{
    setProperty(m_enableWindowDrag, value, DockMember::EnableWindowDrag);
}

// Places no document by itself; it decides whether canArrange() lets the arranging commands act.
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
