/*
 * Keeps a drop-down menu and its button in step with one integer value. A pick enters through the
 * entry's command, goes to the owning menu, which stores the value and refreshes marks, icon and
 * label, and only then reaches the view model's callbacks. The entries sit in a flat list model
 * that tells the view of each change, while the menu is their QObject parent.
 */
#include "app/views/markets/FilterItems.h"

#include "base/SetIfChanged.h"
#include "base/format/Format.h"
#include "app/mvvm/RelayCommand.h"

namespace vexlane {

// The label is fixed here: a later setName() changes the menu text but not what the button shows.
FilterItem::FilterItem(PickAction pick, AfterPickAction afterPick, int type, const QString& name,
                       const QString& icon, const QString& label, QObject* parent)
    : QObject(parent), m_pick(std::move(pick)), m_afterPick(std::move(afterPick)), m_name(name),
      m_icon(icon), m_label(label.isEmpty() ? name : label), m_type(type)
{
}

FilterItem::~FilterItem() = default;

void FilterItem::setName(const QString& name)
{
    if (setIfChanged(m_name, name))
        Q_EMIT nameChanged();
}

void FilterItem::setIcon(const QString& icon)
{
    if (setIfChanged(m_icon, icon))
        Q_EMIT iconChanged();
}

void FilterItem::setType(int type)
{
    if (setIfChanged(m_type, type))
        Q_EMIT typeChanged();
}

void FilterItem::setIsSelected(bool selected)
{
    if (setIfChanged(m_isSelected, selected))
        Q_EMIT isSelectedChanged();
}

void FilterItem::set(const QVariant& parameter)
{
    if (!parameter.isValid() || parameter.isNull())
        return;
    const std::optional<qint32> value = tryParseInt32(parameter.toString());
    if (!value)
        return;
    // The menu comes first, so a callback that reads its value() already sees the new choice.
    if (m_owner)
        m_owner->set(*value);
    if (m_pick)
        m_pick(*value);
    if (m_afterPick)
        m_afterPick();
}

// Built on first use and parented to the entry, so the captured `this` lives as long as the
// command.
RelayCommand* FilterItem::setCommand()
{
    if (!m_setCommand)
        m_setCommand = new RelayCommand(
            RelayCommand::Action([this](const QVariant& parameter) { set(parameter); }), {}, this);
    return m_setCommand;
}

FilterItemList::FilterItemList(QObject* parent) : QAbstractListModel(parent) {}

FilterItem* FilterItemList::get(int i) const
{
    return i >= 0 && i < m_entries.size() ? m_entries[i] : nullptr;
}

void FilterItemList::clear()
{
    // An empty list would announce rows 0 to -1, which is no valid range; three entries announce 0
    // to 2.
    if (m_entries.isEmpty())
        return;
    beginRemoveRows({}, 0, int(m_entries.size()) - 1);
    m_entries.clear();
    endRemoveRows();
    Q_EMIT countChanged();
}

void FilterItemList::append(FilterItem* entry)
{
    // The size before the append is the new row's index: with two entries, row 2.
    const int at = int(m_entries.size());
    beginInsertRows({}, at, at);
    m_entries.append(entry);
    endInsertRows();
    Q_EMIT countChanged();
}

int FilterItemList::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is an entry, and entries have no rows below them.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant FilterItemList::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
        role != Qt::UserRole + 1)
        return {};
    return QVariant::fromValue(static_cast<QObject*>(m_entries[index.row()]));
}

QHash<int, QByteArray> FilterItemList::roleNames() const
{
    return {{Qt::UserRole + 1, "item"}};
}

FilterItems::FilterItems(const QList<FilterItem*>& entries, int value, QObject* parent)
    : QObject(parent), m_items(new FilterItemList(this))
{
    fill(entries, value);
}

FilterItems::~FilterItems() = default;

void FilterItems::fill(const QList<FilterItem*>& entries, int value)
{
    QList<FilterItem*> replaced;
    // Compares pointers and order. Equal lists leave the rows alone, which also covers a caller
    // passing this menu's own entries(), a reference that clear() would empty.
    if (entries != m_items->entries()) {
        for (FilterItem* entry : m_items->entries()) {
            // Going from A, B to B, C drops only A. An entry that has since been given another
            // parent is spared, as it is no longer this menu's to delete.
            if (!entries.contains(entry) && entry->parent() == this)
                replaced.append(entry);
        }
        m_items->clear();
        for (FilterItem* entry : entries)
            m_items->append(entry);
    }
    for (FilterItem* entry : entries) {
        entry->setOwner(this);
        entry->setParent(this);
    }
    set(value);
    // Replaced entries go once the event loop runs again: one of them may be mid-pick, and
    // the menu's view may read them until it sees the new list.
    for (FilterItem* entry : replaced)
        entry->deleteLater();
}

void FilterItems::set(int value)
{
    // Stored before the search, so value() holds the new number even when no entry matches.
    m_value = value;
    const QList<FilterItem*>& all = m_items->entries();
    const auto first = std::find_if(all.cbegin(), all.cend(),
                                    [value](const FilterItem* e) { return e->type() == value; });
    if (first == all.cend()) {
        setIcon({});
        setName({});
        return;
    }
    // Marks by value rather than by the entry found, so entries sharing a type are selected
    // together.
    for (FilterItem* entry : all)
        entry->setIsSelected(entry->type() == value);
    setIcon((*first)->icon());
    setName((*first)->label());
}

void FilterItems::setIcon(const QString& icon)
{
    if (setIfChanged(m_icon, icon))
        Q_EMIT iconChanged();
}

void FilterItems::setName(const QString& name)
{
    if (setIfChanged(m_name, name))
        Q_EMIT nameChanged();
}

} // namespace vexlane
