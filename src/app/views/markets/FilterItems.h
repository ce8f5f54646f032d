#pragma once

#include <functional>

#include <QAbstractListModel>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include "app/mvvm/RelayCommand.h"

namespace vexlane {

class FilterItems;

/// One choice of a drop-down filter menu. Picking it (setCommand) first updates its menu,
/// then tells the owning view model (`pick`, then `afterPick`). UI thread only.
class FilterItem : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the view models")
    /// The entry's text in the menu.
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    /// The entry's line icon kind.
    Q_PROPERTY(QString icon READ icon WRITE setIcon NOTIFY iconChanged)
    /// What the menu button shows while this entry is the current one.
    Q_PROPERTY(QString label READ label CONSTANT)
    /// The entry's value (an enum value or an index; -1 for an "All" entry).
    Q_PROPERTY(int type READ type WRITE setType NOTIFY typeChanged)
    Q_PROPERTY(bool isSelected READ isSelected WRITE setIsSelected NOTIFY isSelectedChanged)
    /// Runs set() with its parameter; always executable. The menu passes `type`.
    Q_PROPERTY(vexlane::RelayCommand* setCommand READ setCommand CONSTANT)

public:
    using PickAction = std::function<void(int)>;
    using AfterPickAction = std::function<void()>;

    /// An entry of value `type`; the label is `name` when `label` is empty.
    FilterItem(PickAction pick, AfterPickAction afterPick, int type, const QString& name,
               const QString& icon, const QString& label = {}, QObject* parent = nullptr);
    ~FilterItem() override;

    const QString& name() const { return m_name; }
    void setName(const QString& name);
    const QString& icon() const { return m_icon; }
    void setIcon(const QString& icon);
    const QString& label() const { return m_label; }
    int type() const { return m_type; }
    void setType(int type);
    bool isSelected() const { return m_isSelected; }
    void setIsSelected(bool selected);
    /// The menu that holds the entry (set by FilterItems::fill); null when none.
    FilterItems* owner() const { return m_owner; }
    void setOwner(FilterItems* owner) { m_owner = owner; }

    /// Reads `parameter` as a whole number (blanks around and a sign allowed); anything
    /// else is ignored. Then the owner's set(), `pick` and `afterPick`, in this order.
    void set(const QVariant& parameter);
    RelayCommand* setCommand();

Q_SIGNALS:
    void nameChanged();
    void iconChanged();
    void typeChanged();
    void isSelectedChanged();

private:
    PickAction m_pick;
    AfterPickAction m_afterPick;
    FilterItems* m_owner = nullptr;
    QString m_name;
    QString m_icon;
    QString m_label;
    RelayCommand* m_setCommand = nullptr;
    int m_type = 0;
    bool m_isSelected = false;
};

/// The entries of one menu, in order, as a list model with the role "item" (the
/// FilterItem). One object serves the menu's whole life.
class FilterItemList : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of a FilterItems")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit FilterItemList(QObject* parent = nullptr);

    const QList<FilterItem*>& entries() const { return m_entries; }
    int count() const { return int(m_entries.size()); }
    FilterItem* at(int i) const { return m_entries.at(i); }
    /// The entry at `i` for QML; null out of range.
    Q_INVOKABLE vexlane::FilterItem* get(int i) const;
    void clear();
    void append(FilterItem* entry);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<FilterItem*> m_entries;
};

/// One drop-down filter menu: its entries, the value last set, and what its button shows
/// (the current entry's icon and label). A menu owns its entries. UI thread only.
class FilterItems : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the view models")
    /// Icon of the current entry; empty when no entry has the value.
    Q_PROPERTY(QString icon READ icon NOTIFY iconChanged)
    /// Label of the current entry; empty when no entry has the value.
    Q_PROPERTY(QString name READ name NOTIFY nameChanged)
    Q_PROPERTY(vexlane::FilterItemList* items READ items CONSTANT)

public:
    /// A menu of `entries`, filled and set to `value`.
    FilterItems(const QList<FilterItem*>& entries, int value, QObject* parent = nullptr);
    ~FilterItems() override;

    const QString& icon() const { return m_icon; }
    const QString& name() const { return m_name; }
    FilterItemList* items() const { return m_items; }
    const QList<FilterItem*>& entries() const { return m_items->entries(); }
    /// The value last set, whether or not an entry has it: the filter's current value.
    int value() const { return m_value; }

    /// Puts `entries` in the menu (unless they are already its entries, in the same order),
    /// makes it their owner, then set(value). The items list object stays the same; the
    /// entries it replaces are deleted once the event loop runs again.
    void fill(const QList<FilterItem*>& entries, int value);
    /// Stores `value`; when an entry has it, marks every entry of that value (and unmarks
    /// the rest) and shows the first one's icon and label; otherwise blanks the button and
    /// leaves the marks.
    void set(int value);

Q_SIGNALS:
    void iconChanged();
    void nameChanged();

private:
    void setIcon(const QString& icon);
    void setName(const QString& name);

    FilterItemList* m_items;
    QString m_icon;
    QString m_name;
    int m_value = 0;
};

} // namespace vexlane
