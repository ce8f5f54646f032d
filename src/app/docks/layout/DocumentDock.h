#pragma once

#include "app/docks/layout/DockBase.h"

namespace vexlane {

/// The dock of the documents (the chart). It holds its commands from its construction on:
/// CreateDocument makes a document through DocumentFactory; the four arranging commands
/// place the documents of a dock in MDI mode (LayoutMode Mdi) and do nothing otherwise.
/// Each of the five may be replaced by another command, or by none, without notification.
class DocumentDock : public DockBase {
public:
    static constexpr DockLevel kLevel = DockLevel::DocumentDock;

    /// Space between two cascaded documents, across and down.
    static constexpr double kCascadeStep = 24;

    bool canCreateDocument() const { return m_canCreateDocument; }
    void setCanCreateDocument(bool value);
    /// Runs createNewDocument().
    RelayCommand* createDocument() const { return m_createDocument; }
    void setCreateDocument(RelayCommand* value) { m_createDocument = value; }
    /// Runs cascade(); the parameter, when given, is the area (a QRectF or QSizeF).
    RelayCommand* cascadeDocuments() const { return m_cascadeDocuments; }
    void setCascadeDocuments(RelayCommand* value) { m_cascadeDocuments = value; }
    /// Runs tileHorizontal(); the parameter, when given, is the area.
    RelayCommand* tileDocumentsHorizontal() const { return m_tileDocumentsHorizontal; }
    void setTileDocumentsHorizontal(RelayCommand* value) { m_tileDocumentsHorizontal = value; }
    /// Runs tileVertical(); the parameter, when given, is the area.
    RelayCommand* tileDocumentsVertical() const { return m_tileDocumentsVertical; }
    void setTileDocumentsVertical(RelayCommand* value) { m_tileDocumentsVertical = value; }
    /// Runs restore().
    RelayCommand* restoreDocuments() const { return m_restoreDocuments; }
    void setRestoreDocuments(RelayCommand* value) { m_restoreDocuments = value; }
    /// What createNewDocument() runs to make a document; none at first.
    const DockDocumentFactory& documentFactory() const { return m_documentFactory; }
    void setDocumentFactory(DockDocumentFactory value) { m_documentFactory = std::move(value); }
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

    /// Whether createNewDocument() can add a document: a document factory and a list of
    /// children.
    bool canCreateNewDocument() const;
    /// Makes a document through DocumentFactory, adds it to the children (initialised by
    /// the dock's factory when it has one) and activates and focuses it. The new document,
    /// or none (no factory function, no list, or the function made none).
    DockableBase* createNewDocument();

    /// Whether the arranging commands act: the dock is in MDI mode and holds a document.
    bool canArrange() const;
    /// Cascades the documents over `area` from its top-left corner, each kCascadeStep
    /// right of and below the one before and as large as the area leaves, stacked in list
    /// order. Documents come back to the normal state. For this and the two tilings, a
    /// corner that is not a number counts as 0, and so does a size that is not a number,
    /// endless or negative: the documents always get finite bounds.
    void cascade(const DockRect& area);
    /// One full-width strip of `area` per document, top to bottom, in list order.
    void tileHorizontal(const DockRect& area);
    /// One full-height column of `area` per document, left to right, in list order.
    void tileVertical(const DockRect& area);
    /// Every minimized or maximized document back to the normal state at its bounds.
    void restore();
    /// The area a parameter of the arranging commands names: a QRectF, or a QSizeF from the
    /// origin; otherwise the rectangle around the bounds of the documents that have a size.
    DockRect arrangeArea(const QVariant& parameter) const;

protected:
    DocumentDock();

private:
    RelayCommand* arrangeCommand(void (DocumentDock::*arrange)(const DockRect&));

    RelayCommand* m_createDocument = nullptr;
    RelayCommand* m_cascadeDocuments = nullptr;
    RelayCommand* m_tileDocumentsHorizontal = nullptr;
    RelayCommand* m_tileDocumentsVertical = nullptr;
    RelayCommand* m_restoreDocuments = nullptr;
    DockDocumentFactory m_documentFactory;
    bool m_canCreateDocument = false;
    bool m_enableWindowDrag = false;
    DocumentLayoutMode m_layoutMode = DocumentLayoutMode::Tabbed;
    DocumentTabLayout m_tabsLayout = DocumentTabLayout::Top;
    DocumentCloseButtonShowMode m_closeButtonShowMode = DocumentCloseButtonShowMode::Always;
    QVariant m_emptyContent = QVariant(QStringLiteral("No documents open"));
};

} // namespace vexlane
