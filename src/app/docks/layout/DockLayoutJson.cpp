/*
 * Turns the object graph of one layout into JSON text and back, driven by the member table of each
 * class: the table gives a member's key, its kind and its getter or setter, and a switch on the
 * kind picks the JSON form. LayoutWriter walks the graph depth first and maps object addresses to
 * identifiers, while LayoutReader maps identifiers back to the objects it creates in a new
 * DockLayout. On both sides an object is registered before its members are handled, which is what
 * lets a child point back to its parent. Once the whole graph is read, refuseCycles walks it and
 * rejects containment loops. The two switches, writeMember and readValue, have to agree on the
 * variant alternative that stands for each kind.
 */
#include "app/docks/layout/DockLayoutJson.h"

#include <cmath>
#include <limits>
#include <variant>
#include <vector>

#include <QHash>

#include "app/docks/layout/DockCapabilityPolicy.h"
#include "app/docks/layout/DockLayout.h"
#include "app/docks/layout/DockWindow.h"
#include "app/docks/layout/RootDock.h"
#include "app/docks/layout/ToolDock.h"
#include "base/Error.h"
#include "base/json/JsonReader.h"
#include "base/json/JsonWriter.h"

namespace vexlane {

namespace {

// Given to both the JsonWriter and the JsonReader, so the two sides work under the same settings.
constexpr JsonOptions kOptions{.component = "Dock layout", .indented = true};
// Nesting limit of objects and arrays, the same when writing and when reading.
constexpr int kMaxDepth = 64;

double infinity()
{
    return std::numeric_limits<double>::infinity();
}

// ---------------------------------------------------------------------------------------
// Writing

// The text with U+FFFD in place of each lone surrogate, which the reader would refuse; the
// text itself when it has none (the usual case, without a copy).
QString wellFormed(const QString& text)
{
    // Judges one UTF-16 unit by its neighbour: a high surrogate needs a low one after it, a low
    // one needs a high one before it. For the units high, high, low only the first is lone,
    // because the second and third form a pair.
    const auto lone = [&](qsizetype i) {
        const QChar c = text[i];
        if (c.isHighSurrogate())
            return i + 1 >= text.size() || !text[i + 1].isLowSurrogate();
        return c.isLowSurrogate() && (i == 0 || !text[i - 1].isHighSurrogate());
    };
    qsizetype first = 0;
    while (first < text.size() && !lone(first))
        ++first;
    if (first == text.size())
        return text;
    QString out = text;
    // Units before first are already known to be good. Each replacement swaps one unit for one
    // unit, so the length stays the same and an index means the same place in text and out: high,
    // high, low becomes U+FFFD, high, low.
    for (qsizetype i = first; i < text.size(); ++i) {
        if (lone(i))
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

// Writes one text. The identifiers and the counter are never reset, so a second layout needs a new
// writer. Objects are recognised by address, so they must stay alive and in place until write
// returns.
class LayoutWriter {
public:
    QByteArray write(const RootDock& root)
    {
        writeNode(root);
        return m_out.take();
    }

private:
    void start(bool array)
    {
        // Objects and arrays both count. A dock inside a dock costs three levels: the list object,
        // its "$values" array and the dock itself. In such a chain the docks open at levels 1, 4,
        // 7 and so on, the 22nd at level 64; a rectangle or a "$ref" object inside that one would
        // be level 65 and throws.
        if (++m_depth > kMaxDepth)
            throw JsonException(
                QStringLiteral("Dock layout JSON: the layout nests deeper than %1 levels")
                    .arg(kMaxDepth));
        if (array)
            m_out.writeStartArray();
        else
            m_out.writeStartObject();
    }

    // Closes what the matching start opened. The same array value must be passed to both, or the
    // bracket written would not match.
    void end(bool array)
    {
        --m_depth;
        if (array)
            m_out.writeEndArray();
        else
            m_out.writeEndObject();
    }

    void name(std::string_view key) { m_out.writePropertyName(key); }

    // Opens the object of `object`: {"$ref": …} in full when it was written before (and
    // returns true), else "{" and its new "$id".
    bool openReference(const void* object)
    {
        // A hit means the object is finished or still open further up. Both cases get a reference,
        // which is how the recursion ends when a child names its owner.
        const auto known = m_ids.constFind(object);
        if (known != m_ids.cend()) {
            start(false);
            name("$ref");
            m_out.writeStringValue(std::string_view(known->constData(), size_t(known->size())));
            // The reference object is complete here. A caller that gets true must write nothing
            // more into it and must not call end.
            end(false);
            return true;
        }
        const QByteArray id = QByteArray::number(++m_lastId);
        // Registered before the caller writes any member, so that a member leading back to this
        // object finds the identifier. Registering it afterwards would let a child and its owner
        // write each other until the depth limit throws.
        m_ids.insert(object, id);
        start(false);
        name("$id");
        m_out.writeStringValue(std::string_view(id.constData(), size_t(id.size())));
        // The object is left open: the caller adds its content and then calls end(false).
        return false;
    }

    void writeNode(const ReactiveBase& node)
    {
        // The address taken is that of the ReactiveBase part, whichever pointer type the caller
        // held. A root dock reached once as a dockable and once as a window's layout therefore
        // gets a single identifier.
        if (openReference(&node))
            return;
        name("$type");
        m_out.writeStringValue(node.typeName());
        for (const DockMemberInfo& member : dockClassInfo(node.dockClass()).members) {
            // Members without a getter, or whose storage is not Stored, leave no trace in the
            // text. The reader applies the same storage test but asks for a setter instead.
            if (member.storage == DockStorage::Stored && member.get)
                writeMember(member.key(), member.kind, member.get(node));
        }
        end(false);
    }

    // A list has an identifier of its own, separate from its entries, so two members that share a
    // list still share it after reading. An empty list is written with an empty "$values" array,
    // which keeps it distinct from a null list pointer, whose key is left out.
    template <typename T> void writeList(const DockList<T>& list)
    {
        if (openReference(&list))
            return;
        name("$values");
        start(true);
        for (const T* item : list) {
            if (item)
                writeNode(*item);
            else
                m_out.writeNullValue();
        }
        end(true);
        end(false);
    }

    void writeFlags(const DockCapabilityFlags& flags)
    {
        // These names must match the table in readCapabilities. A name changed on one side alone
        // would be skipped on reading without an error.
        const std::pair<std::string_view, std::optional<bool>> switches[] = {
            {"CanClose", flags.canClose}, {"CanPin", flags.canPin},
            {"CanFloat", flags.canFloat}, {"CanDrag", flags.canDrag},
            {"CanDrop", flags.canDrop},   {"CanDockAsDocument", flags.canDockAsDocument},
        };
        for (const auto& [key, value] : switches) {
            // Tests whether the switch is set, not whether it is true. With canClose set to false
            // and the others unset, the output is just "CanClose": false.
            if (value) {
                name(key);
                m_out.writeBooleanValue(*value);
            }
        }
    }

    void writeDouble(double value)
    {
        // JSON numbers have no form for NaN or the infinities, so these go out as strings, which
        // number() on the reading side turns back.
        if (std::isnan(value))
            m_out.writeStringValue(std::string_view("NaN"));
        else if (std::isinf(value))
            m_out.writeStringValue(std::string_view(value > 0 ? "Infinity" : "-Infinity"));
        else
            m_out.writeNumberValue(value);
    }

    // A rectangle is a plain value without identity: it gets no "$id", and two equal rectangles
    // are both written in full.
    void writeRect(const DockRect& rect)
    {
        start(false);
        name("X");
        writeDouble(rect.x);
        name("Y");
        writeDouble(rect.y);
        name("Width");
        writeDouble(rect.width);
        name("Height");
        writeDouble(rect.height);
        end(false);
    }

    // Writes one member according to its kind. The std::get calls throw std::bad_variant_access
    // when a table's getter returns another alternative than its kind promises. For values that
    // may be absent, the name is written inside the test, since a name without a value after it
    // would be broken JSON.
    void writeMember(std::string_view key, DockValueKind kind, const DockValue& value)
    {
        switch (kind) {
        case DockValueKind::Flag:
            name(key);
            m_out.writeBooleanValue(std::get<bool>(value));
            return;
        case DockValueKind::OptionalFlag:
            if (const auto& flag = std::get<std::optional<bool>>(value)) {
                name(key);
                m_out.writeBooleanValue(*flag);
            }
            return;
        // Both kinds hold a qint32, so an enumeration goes out as its number and renumbering its
        // values would change the meaning of saved files.
        case DockValueKind::Integer:
        case DockValueKind::Enumeration:
            name(key);
            m_out.writeNumberValue(std::get<qint32>(value));
            return;
        case DockValueKind::OptionalEnumeration:
            if (const auto& number = std::get<std::optional<qint32>>(value)) {
                name(key);
                m_out.writeNumberValue(*number);
            }
            return;
        case DockValueKind::Number:
            name(key);
            writeDouble(std::get<double>(value));
            return;
        case DockValueKind::Text:
            // Tests presence, not content: a text that is set but empty is written as "", while an
            // unset one is left out.
            if (const auto& text = std::get<std::optional<QString>>(value)) {
                name(key);
                // The view may point into the temporary that wellFormed returns. That temporary
                // lives until the end of this statement, so the view must not be stored for later
                // use.
                m_out.writeStringValue(QStringView(wellFormed(*text)));
            }
            return;
        case DockValueKind::Rect:
            name(key);
            writeRect(std::get<DockRect>(value));
            return;
        case DockValueKind::OptionalRect:
            if (const auto& rect = std::get<std::optional<DockRect>>(value)) {
                name(key);
                writeRect(*rect);
            }
            return;
        case DockValueKind::Policy:
            if (const DockCapabilityPolicy* policy = std::get<DockCapabilityPolicy*>(value)) {
                name(key);
                // The closing end belongs inside this branch, because openReference has already
                // closed the object when it returns true.
                if (!openReference(policy)) {
                    writeFlags(*policy);
                    end(false);
                }
            }
            return;
        case DockValueKind::Overrides:
            if (const DockCapabilityOverrides* overrides =
                    std::get<DockCapabilityOverrides*>(value)) {
                name(key);
                if (!openReference(overrides)) {
                    name("HasAnyOverride");
                    m_out.writeBooleanValue(overrides->hasAnyOverride());
                    writeFlags(*overrides);
                    end(false);
                }
            }
            return;
        case DockValueKind::Dockable:
            if (const DockableBase* dockable = std::get<DockableBase*>(value)) {
                name(key);
                writeNode(*dockable);
            }
            return;
        case DockValueKind::RootDock:
            // The root dock goes through the same writeNode as other nodes. One that is still
            // being written further up comes out as a reference, not as a second copy.
            if (const RootDock* root = std::get<RootDock*>(value)) {
                name(key);
                writeNode(*root);
            }
            return;
        case DockValueKind::Window:
            if (const DockWindow* window = std::get<DockWindow*>(value)) {
                name(key);
                writeNode(*window);
            }
            return;
        case DockValueKind::DockableList:
            if (const DockableList* list = std::get<DockableList*>(value)) {
                name(key);
                writeList(*list);
            }
            return;
        case DockValueKind::WindowList:
            if (const DockWindowList* list = std::get<DockWindowList*>(value)) {
                name(key);
                writeList(*list);
            }
            return;
        case DockValueKind::ToolDock:
            // A pinned dock is a transient view of a pinned dockable, and its form could
            // not be read back; the layout is saved without it.
        case DockValueKind::Object:
        case DockValueKind::Command:
        case DockValueKind::DocumentFactory:
        case DockValueKind::Factory:
        case DockValueKind::HostWindow:
            return;
        }
    }

    JsonWriter m_out{kOptions};
    // Address of each object met so far and the identifier it was given. Nodes, lists and
    // capability objects share this one numbering.
    QHash<const void*, QByteArray> m_ids;
    int m_lastId = 0;
    // Objects and arrays open at this moment; start raises it and end lowers it.
    int m_depth = 0;
};

// ---------------------------------------------------------------------------------------
// Reading

// The type a member or list entry declares, which decides the "$type"s it accepts.
enum class Declared { Dockable, RootDock, Window };

// Whether an object of class c may stand where declared is asked for. A root dock fits both
// Dockable and RootDock, a window fits only Window. The callers check this before they cast, so a
// wrong class is reported as an error and does not turn into a null pointer through dynamic_cast.
bool fits(DockClass c, Declared declared)
{
    switch (declared) {
    case Declared::Dockable:
        return c != DockClass::DocksDockWindow;
    case Declared::RootDock:
        return c == DockClass::DocksRootDock;
    case Declared::Window:
        return c == DockClass::DocksDockWindow;
    }
    return false;
}

using Target = std::variant<ReactiveBase*, DockableList*, DockWindowList*, DockCapabilityPolicy*,
                            DockCapabilityOverrides*>;

// What readMetadata found at the head of an object. When reference is set, the other fields keep
// their defaults; otherwise firstMember is the index of the first ordinary member.
struct Metadata {
    std::optional<Target> reference;
    std::optional<QByteArray> id;
    std::optional<std::string_view> type;
    qsizetype firstMember = 0;
};

std::string_view rootName()
{
    return "DocksRootDock";
}

// What a dock shows inside itself: the dockables of its lists and, for a root, the root
// docks of its floating windows. Null entries are left out.
QList<DockableBase*> shownInside(DockableBase* node)
{
    // Follows containment only. Links such as a child's owner are not collected here, since they
    // would make every normal parent and child look like a cycle.
    QList<DockableBase*> out;
    const auto add = [&out](const DockableList* list) {
        if (!list)
            return;
        for (DockableBase* d : *list) {
            if (d)
                out.append(d);
        }
    };
    if (auto* dock = dynamic_cast<DockBase*>(node))
        add(dock->visibleDockables());
    // Tested in addition to the cast above, not instead of it, so a node that passes both
    // contributes its visible dockables as well as its hidden and pinned ones.
    if (auto* root = dynamic_cast<RootDock*>(node)) {
        for (const DockableList* list :
             {root->hiddenDockables(), root->leftPinnedDockables(), root->rightPinnedDockables(),
              root->topPinnedDockables(), root->bottomPinnedDockables()})
            add(list);
        if (const DockWindowList* windows = root->windows()) {
            for (DockWindow* window : *windows) {
                // The window is stepped over and its layout taken, so a floating window whose
                // layout leads back to the root that lists it counts as a cycle.
                if (window && window->layout())
                    out.append(window->layout());
            }
        }
    }
    return out;
}

// Refuses a layout in which a dock holds itself or a dock that holds it (through "$ref"):
// the views would draw it inside itself without end. A dockable shown in two places is no
// cycle. Each object is walked once, without recursion.
void refuseCycles(RootDock* root)
{
    if (!root)
        return;
    // Open means the node is on the current path and its content is still being walked. Done means
    // all it holds has been walked without finding a cycle.
    enum class Mark { Open, Done };
    QHash<const DockableBase*, Mark> marks;
    struct Frame {
        DockableBase* node;
        QList<DockableBase*> inside;
        qsizetype next = 0;
    };
    std::vector<Frame> path;
    // Starts a node, or settles it by its mark. If the root holds A and A holds the root, the root
    // is met again while Open and the layout is refused. If A and B both hold C, then C is Done by
    // the time B reaches it and is skipped.
    const auto enter = [&](DockableBase* node) {
        const auto mark = marks.constFind(node);
        if (mark != marks.cend()) {
            if (*mark == Mark::Open)
                throw JsonException(QStringLiteral(
                    "Dock layout JSON: a dock holds itself or a dock that holds it"));
            return;
        }
        marks.insert(node, Mark::Open);
        path.push_back({node, shownInside(node)});
    };
    enter(root);
    while (!path.empty()) {
        Frame& top = path.back();
        if (top.next < top.inside.size()) {
            // The index is advanced before enter runs, because the push inside enter can
            // reallocate path and leave the reference top dangling.
            DockableBase* child = top.inside[top.next++];
            enter(child); // may move `top`
            continue;
        }
        // Set on leaving the node, not on entering it; otherwise a node met again on its own path
        // would pass as already checked.
        marks[top.node] = Mark::Done;
        path.pop_back();
    }
}

// Reads one text. The identifiers stay in m_ids after the layout has been handed over, so another
// text needs a new reader. If reading throws, the unfinished layout goes away together with the
// reader.
class LayoutReader {
public:
    std::shared_ptr<DockLayout> read(QByteArrayView json)
    {
        JsonReader reader(kOptions);
        const JsonIn top = reader.parse(json, &rootName);
        // The text null is a valid answer meaning no layout, and it returns before an empty
        // DockLayout is made.
        if (top.isNull())
            return nullptr;
        m_layout = std::make_shared<DockLayout>();
        // A "$ref" at the top cannot succeed, because no identifier has been registered yet.
        m_layout->setRoot(dynamic_cast<RootDock*>(readNode(top, Declared::RootDock)));
        // Runs after everything is read, since setters fill the lists step by step and a later
        // "$ref" can still close a loop.
        refuseCycles(m_layout->root());
        // The explicit move is needed because m_layout is a member, which a plain return would
        // copy.
        return std::move(m_layout);
    }

private:
    // Copies the bytes, so the key does not depend on the parsed text. Identifiers are compared as
    // text and not as numbers: "7" and "07" are two different ones.
    static QByteArray idText(const JsonIn& value)
    {
        const std::string_view text = value.stringUtf8();
        return QByteArray(text.data(), qsizetype(text.size()));
    }

    // Looks up what a "$ref" names. Objects are registered as they are met, so a reference can
    // point backwards or to an enclosing object, but not to one that comes later in the text.
    Target target(const JsonIn& value) const
    {
        const auto found = m_ids.constFind(idText(value));
        if (found == m_ids.cend())
            value.fail("\"$ref\" names no object read before");
        return *found;
    }

    void remember(const JsonIn& in, const std::optional<QByteArray>& id, Target object)
    {
        // An object without "$id" is accepted; it just cannot be referred to.
        if (!id)
            return;
        // QHash::insert would replace the earlier entry, and later references would then lead to
        // the wrong object without notice.
        if (m_ids.contains(*id))
            in.fail("duplicate \"$id\"");
        m_ids.insert(*id, object);
    }

    // The leading metadata of an object with identity: "$ref" alone, or "$id" and (where
    // the declared type takes a class) "$type", each once, before every other member.
    Metadata readMetadata(const JsonIn& in, bool polymorphic) const
    {
        Metadata meta;
        const qsizetype count = in.memberCount();
        qsizetype i = 0;
        for (; i < count; ++i) {
            const std::string_view name = in.memberName(i);
            // The first ordinary member ends the metadata. For "$id", "$type", "Title" the loop
            // stops at index 2, which becomes firstMember. A "$" name further on is refused by the
            // loops that read the members.
            if (!name.starts_with('$'))
                break;
            const JsonIn value = in.memberValue(i);
            if (name == "$ref") {
                // Counts all members of the object, so "$ref" is refused beside "$id" or beside
                // ordinary members alike.
                if (count != 1)
                    value.fail("\"$ref\" must be the only member of its object");
                meta.reference = target(value);
                return meta;
            }
            // The tests on meta.id and meta.type send a repeated "$id" or "$type" to the failing
            // branch. The two may come in either order.
            if (name == "$id" && !meta.id) {
                meta.id = idText(value);
            } else if (name == "$type" && polymorphic && !meta.type) {
                meta.type = value.stringUtf8();
            } else {
                value.fail("unexpected metadata member");
            }
        }
        meta.firstMember = i;
        return meta;
    }

    // Reads a dockable or window, or finds the one a reference names. Null gives a null pointer.
    // The result may be an object whose members are still being read, when a child refers to an
    // enclosing node, so callers should store the pointer and not look into it.
    ReactiveBase* readNode(const JsonIn& in, Declared declared)
    {
        if (in.isNull())
            return nullptr;
        in.expectObject();
        const Metadata meta = readMetadata(in, true);
        if (meta.reference) {
            ReactiveBase* const* node = std::get_if<ReactiveBase*>(&*meta.reference);
            // get_if gives null when the identifier belongs to a list or a capability object. The
            // class test then keeps, for example, a window out of a place for dockables.
            if (!node || !fits((*node)->dockClass(), declared))
                in.fail("\"$ref\" names an object of another kind");
            return *node;
        }
        if (!meta.type)
            in.fail("missing \"$type\"");
        const DockClassInfo* info = dockClassByDiscriminator(*meta.type);
        if (!info || !fits(info->dockClass, declared))
            in.fail("unknown \"$type\"");
        // The new object belongs to m_layout from the start, so the pointers held in m_ids and in
        // other objects own nothing.
        ReactiveBase* node = info->create(*m_layout);
        // Known at once, so that members inside may refer back to it (a child's owner).
        remember(in, meta.id, node);
        readMembers(in, meta.firstMember, *node, info->members);
        return node;
    }

    // Matches each JSON member by name against the class table, so the order in the text does not
    // matter beyond the metadata coming first.
    void readMembers(const JsonIn& in, qsizetype first, ReactiveBase& node,
                     std::span<const DockMemberInfo> members)
    {
        const qsizetype count = in.memberCount();
        for (qsizetype i = first; i < count; ++i) {
            const std::string_view name = in.memberName(i);
            const JsonIn value = in.memberValue(i);
            if (name.starts_with('$'))
                value.fail("unexpected metadata member");
            for (const DockMemberInfo& member : members) {
                if (member.key() != name)
                    continue;
                // A value that finds no stored, settable member is not read at all. Objects inside
                // it are not created and their identifiers stay unknown, so a later "$ref" to one
                // of them fails.
                if (member.storage == DockStorage::Stored && member.set)
                    member.set(node, readValue(value, member.kind));
                break;
            }
        }
    }

    // Takes a null, a bare array, a reference or the "$id" and "$values" object that LayoutWriter
    // produces. T and declared must describe the same kind, because the entries are checked
    // against declared and then cast to T.
    template <typename T> DockList<T>* readList(const JsonIn& in, Declared declared)
    {
        if (in.isNull())
            return nullptr;
        // A bare array becomes a list without an identifier, which no "$ref" can name.
        if (in.kind() == JsonIn::Kind::Array) {
            auto* list = m_layout->create<DockList<T>>();
            readEntries(in, *list, declared);
            return list;
        }
        in.expectObject();
        const qsizetype count = in.memberCount();
        if (count >= 1 && in.memberName(0) == "$ref") {
            const JsonIn value = in.memberValue(0);
            if (count != 1)
                value.fail("\"$ref\" must be the only member of its object");
            const Target found = target(value);
            // Matches the exact list type, so a list of windows cannot be used where a list of
            // dockables is declared.
            DockList<T>* const* list = std::get_if<DockList<T>*>(&found);
            if (!list)
                in.fail("\"$ref\" names an object of another kind");
            return *list;
        }
        // The count is tested first, so the second name is looked at only when there is one.
        if (count != 2 || in.memberName(0) != "$id" || in.memberName(1) != "$values")
            in.fail("a list object holds \"$id\" and then \"$values\", and nothing else");
        auto* list = m_layout->create<DockList<T>>();
        // Registered before the entries are read, because something inside an entry may refer to
        // the very list that holds it.
        remember(in, idText(in.memberValue(0)), list);
        const JsonIn values = in.memberValue(1);
        values.expectArray();
        readEntries(values, *list, declared);
        return list;
    }

    template <typename T>
    void readEntries(const JsonIn& array, DockList<T>& list, Declared declared)
    {
        const qsizetype size = array.size();
        for (qsizetype i = 0; i < size; ++i) {
            const JsonIn entry = array.at(i); // null stays a null entry, as it was written
            list.append(dynamic_cast<T*>(readNode(entry, declared)));
        }
    }

    template <typename P> P* readCapabilities(const JsonIn& in)
    {
        if (in.isNull())
            return nullptr;
        in.expectObject();
        // Passing false makes "$type" an unexpected member here: the declared member alone decides
        // which of the two capability classes is created.
        const Metadata meta = readMetadata(in, false);
        if (meta.reference) {
            // Policy and overrides are separate alternatives of Target, so a reference to one is
            // refused where the other is declared.
            P* const* object = std::get_if<P*>(&*meta.reference);
            if (!object)
                in.fail("\"$ref\" names an object of another kind");
            return *object;
        }
        P* object = m_layout->create<P>();
        remember(in, meta.id, object);
        const std::pair<std::string_view, std::optional<bool> DockCapabilityFlags::*> switches[] = {
            {"CanClose", &DockCapabilityFlags::canClose},
            {"CanPin", &DockCapabilityFlags::canPin},
            {"CanFloat", &DockCapabilityFlags::canFloat},
            {"CanDrag", &DockCapabilityFlags::canDrag},
            {"CanDrop", &DockCapabilityFlags::canDrop},
            {"CanDockAsDocument", &DockCapabilityFlags::canDockAsDocument},
        };
        const qsizetype count = in.memberCount();
        for (qsizetype i = meta.firstMember; i < count; ++i) {
            const std::string_view name = in.memberName(i);
            const JsonIn value = in.memberValue(i);
            if (name.starts_with('$'))
                value.fail("unexpected metadata member");
            // "HasAnyOverride" is computed from the switches: its stored value is skipped.
            for (const auto& [key, field] : switches) {
                if (key == name) {
                    // A null leaves the switch unset, whereas the writer expresses the same by
                    // leaving the key out.
                    static_cast<DockCapabilityFlags&>(*object).*field = optionalFlag(value);
                    break;
                }
            }
        }
        return object;
    }

    // Strict on the type: neither the number 1 nor the text "true" is taken as a flag.
    static bool flag(const JsonIn& value)
    {
        if (value.kind() != JsonIn::Kind::Bool)
            value.fail("expected true or false");
        return value.toBool();
    }

    static std::optional<bool> optionalFlag(const JsonIn& value)
    {
        if (value.isNull())
            return std::nullopt;
        return flag(value);
    }

    static qint32 integer(const JsonIn& value)
    {
        if (value.kind() != JsonIn::Kind::Number)
            value.fail("expected integer");
        // The limits passed are those of qint32, which is what lets the result be narrowed without
        // changing its value.
        return qint32(value.toInteger(std::numeric_limits<qint32>::min(),
                                      std::numeric_limits<qint32>::max()));
    }

    static double number(const JsonIn& value)
    {
        if (value.kind() == JsonIn::Kind::String) {
            // Only the three named values, spelt exactly; other text is no number.
            const std::string_view text = value.stringUtf8();
            if (text == "NaN")
                return std::numeric_limits<double>::quiet_NaN();
            if (text == "Infinity")
                return infinity();
            if (text == "-Infinity")
                return -infinity();
            value.fail("expected number");
        }
        if (value.kind() != JsonIn::Kind::Number)
            value.fail("expected number");
        return value.toDouble();
    }

    // Fields missing from the object keep the value a new DockRect has, and names outside the four
    // are ignored.
    static DockRect rect(const JsonIn& value)
    {
        value.expectObject();
        DockRect out;
        const std::pair<std::string_view, double DockRect::*> fields[] = {
            {"X", &DockRect::x},
            {"Y", &DockRect::y},
            {"Width", &DockRect::width},
            {"Height", &DockRect::height},
        };
        const qsizetype count = value.memberCount();
        for (qsizetype i = 0; i < count; ++i) {
            const std::string_view name = value.memberName(i);
            for (const auto& [key, field] : fields) {
                if (key == name) {
                    out.*field = number(value.memberValue(i));
                    break;
                }
            }
        }
        return out;
    }

    // The counterpart of writeMember. Each case names its variant alternative outright, so the
    // setter receives the type its kind promises even when the value is a null pointer or an unset
    // optional.
    DockValue readValue(const JsonIn& value, DockValueKind kind)
    {
        switch (kind) {
        case DockValueKind::Flag:
            return DockValue(std::in_place_type<bool>, flag(value));
        case DockValueKind::OptionalFlag:
            return DockValue(std::in_place_type<std::optional<bool>>, optionalFlag(value));
        case DockValueKind::Integer:
        case DockValueKind::Enumeration:
            return DockValue(std::in_place_type<qint32>, integer(value));
        case DockValueKind::OptionalEnumeration: {
            std::optional<qint32> out;
            if (!value.isNull())
                out = integer(value);
            return DockValue(std::in_place_type<std::optional<qint32>>, out);
        }
        case DockValueKind::Number:
            return DockValue(std::in_place_type<double>, number(value));
        case DockValueKind::Text: {
            // Null leaves the text unset, which is not the same as a text that is present and
            // empty.
            std::optional<QString> out;
            if (!value.isNull())
                out = value.toQString();
            return DockValue(std::in_place_type<std::optional<QString>>, out);
        }
        case DockValueKind::Rect:
            return DockValue(std::in_place_type<DockRect>, rect(value));
        case DockValueKind::OptionalRect: {
            std::optional<DockRect> out;
            if (!value.isNull())
                out = rect(value);
            return DockValue(std::in_place_type<std::optional<DockRect>>, out);
        }
        case DockValueKind::Policy:
            return DockValue(std::in_place_type<DockCapabilityPolicy*>,
                             readCapabilities<DockCapabilityPolicy>(value));
        case DockValueKind::Overrides:
            return DockValue(std::in_place_type<DockCapabilityOverrides*>,
                             readCapabilities<DockCapabilityOverrides>(value));
        case DockValueKind::Dockable:
            // readNode has already checked the class, so the cast only changes the pointer type;
            // it stays null for a JSON null.
            return DockValue(std::in_place_type<DockableBase*>,
                             dynamic_cast<DockableBase*>(readNode(value, Declared::Dockable)));
        case DockValueKind::RootDock:
            return DockValue(std::in_place_type<RootDock*>,
                             dynamic_cast<RootDock*>(readNode(value, Declared::RootDock)));
        case DockValueKind::Window:
            return DockValue(std::in_place_type<DockWindow*>,
                             dynamic_cast<DockWindow*>(readNode(value, Declared::Window)));
        case DockValueKind::DockableList:
            return DockValue(std::in_place_type<DockableList*>,
                             readList<DockableBase>(value, Declared::Dockable));
        case DockValueKind::WindowList:
            return DockValue(std::in_place_type<DockWindowList*>,
                             readList<DockWindow>(value, Declared::Window));
        case DockValueKind::ToolDock:
            // Never written (see LayoutWriter); a file that holds one is not ours.
            if (!value.isNull())
                value.fail("a pinned dock cannot be read");
            return DockValue(std::in_place_type<ToolDock*>, nullptr);
        case DockValueKind::Object:
        case DockValueKind::Command:
        case DockValueKind::DocumentFactory:
        case DockValueKind::Factory:
        case DockValueKind::HostWindow:
            break;
        }
        // Reached when a table marks a member of one of these kinds as Stored and gives it a
        // setter. readMembers does not call this method for members that lack either.
        value.fail("member is not stored");
    }

    // Owner of the objects created so far, until read moves it out to the caller.
    std::shared_ptr<DockLayout> m_layout;
    // One space of identifiers for nodes, lists and capability objects, as in the writer. The
    // alternative held by Target tells which sort of object an identifier names.
    QHash<QByteArray, Target> m_ids;
};

} // namespace

// A new writer for each call, so numbering starts at "1" again and nothing carries over from a
// call that threw.
QByteArray DockLayoutJson::write(const RootDock& root)
{
    LayoutWriter writer;
    return writer.write(root);
}

// A new reader for each call keeps the identifiers of one text from being found by another.
std::shared_ptr<DockLayout> DockLayoutJson::read(QByteArrayView json)
{
    LayoutReader reader;
    return reader.read(json);
}

} // namespace vexlane
