// The docking model's classes: member tables, initial values, setters and accessors.
#include <gtest/gtest.h>

#include <map>

#include "DockTestSupport.h"
#include "app/docks/layout/DockCapabilityPolicy.h"
#include "app/docks/layout/DockLayoutJson.h"
#include "app/docks/layout/DocksFactory.h"
#include "app/docks/panels/ChartPanel.h"
#include "app/docks/panels/TablePanels.h"
#include "app/mvvm/RelayCommand.h"
#include "base/Error.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;
using test::kNaN;
using test::val;

// The loops below run over this list, so a new class is covered only once it stands here; kCounts
// needs a row for it too.
constexpr DockClass kAllClasses[] = {
    DockClass::DocksRootDock,     DockClass::DocksProportionalDock, DockClass::DocksToolDock,
    DockClass::DocksDocumentDock, DockClass::DocksSplitter,         DockClass::DocksDockWindow,
    DockClass::ChartPanel,        DockClass::EventsPanel,           DockClass::LogPanel,
    DockClass::OrdersPanel,       DockClass::PropertiesPanel,       DockClass::ScannerPanel,
    DockClass::TasksPanel,        DockClass::WorkersPanel,
};

// ---------------------------------------------------------------------------------------
// Member tables

struct ClassCounts {
    DockClass dockClass;
    // Rows in the class's table, those of its base classes included.
    int members;
    // How many of these rows are marked DockStorage::Stored.
    int stored;
    int dockableBlockAt; // -1: no dockable block
    int dockBlockAt;     // -1: no dock block
};

// The positions follow from the sizes of the shared blocks: 15 rows for a dock and 37 for a
// dockable, which come last. A tool dock has 4 rows of its own, then the dock block at 4, then the
// dockable block at 4 + 15 = 19, and ends at 19 + 37 = 56. A member added to a shared block moves
// these numbers in every class that has the block, and the totals in the test below as well.
const ClassCounts kCounts[] = {
    {DockClass::DocksRootDock, 67, 56, 30, 15},  {DockClass::DocksProportionalDock, 53, 44, 16, 1},
    {DockClass::DocksToolDock, 56, 47, 19, 4},   {DockClass::DocksDocumentDock, 64, 48, 27, 12},
    {DockClass::DocksSplitter, 39, 36, 2, -1},   {DockClass::DocksDockWindow, 16, 13, -1, -1},
    {DockClass::ChartPanel, 44, 37, 7, -1},      {DockClass::EventsPanel, 45, 37, 8, -1},
    {DockClass::LogPanel, 45, 37, 8, -1},        {DockClass::OrdersPanel, 45, 37, 8, -1},
    {DockClass::PropertiesPanel, 45, 37, 8, -1}, {DockClass::ScannerPanel, 45, 37, 8, -1},
    {DockClass::TasksPanel, 45, 37, 8, -1},      {DockClass::WorkersPanel, 45, 37, 8, -1},
};

// Two rows are the same when they describe the member alike. Of the accessors only their presence
// is compared, so rows with different functions behind them still match.
bool sameRow(const DockMemberInfo& a, const DockMemberInfo& b)
{
    return a.member == b.member && a.kind == b.kind && a.level == b.level &&
           a.getterKind == b.getterKind && a.setterKind == b.setterKind && a.storage == b.storage &&
           (a.get == nullptr) == (b.get == nullptr) && (a.set == nullptr) == (b.set == nullptr);
}

TEST(DockMemberTable, EveryClassListsItsContractWithTheSharedBlocksInPlace)
{
    // The splitter and the root dock serve as patterns: the splitter's rows from 2 on are the
    // dockable block, the root's rows from 15 to 29 the dock block.
    const auto& splitterRows = dockClassInfo(DockClass::DocksSplitter).members;
    const auto& rootRows = dockClassInfo(DockClass::DocksRootDock).members;
    int total = 0, withSetter = 0, readOnly = 0, neverStored = 0;
    for (const ClassCounts& c : kCounts) {
        const DockClassInfo& info = dockClassInfo(c.dockClass);
        SCOPED_TRACE(std::string(info.discriminator));
        // This must stop the test, because the block checks below index the rows by fixed
        // positions.
        ASSERT_EQ(int(info.members.size()), c.members);
        int stored = 0;
        for (const DockMemberInfo& row : info.members) {
            // A comparison adds 1 when it holds and 0 otherwise; the three counts below work in
            // the same way, over all classes together.
            stored += row.storage == DockStorage::Stored;
            withSetter += row.setterKind != DockSetterKind::None;
            neverStored += row.storage == DockStorage::NeverStored;
            readOnly +=
                row.setterKind == DockSetterKind::None && row.storage != DockStorage::NeverStored;
            // What the file holds can be read and written through the table.
            if (row.storage == DockStorage::Stored) {
                EXPECT_TRUE(row.get && row.set) << row.key();
            }
            // A row without an accessor says so, so no caller trusts a getter or setter
            // kind that nothing stands behind.
            EXPECT_EQ(row.get == nullptr, row.getterKind == DockGetterKind::None) << row.key();
            // The setter is checked in one direction only: no function requires kind None, but
            // kind None does not require that the function be missing.
            if (!row.set) {
                EXPECT_EQ(row.setterKind, DockSetterKind::None) << row.key();
            }
        }
        total += c.members;
        EXPECT_EQ(stored, c.stored);
        if (c.dockableBlockAt >= 0) {
            ASSERT_EQ(c.dockableBlockAt + 37, c.members); // the block ends every dockable
            // Both indices move together: for ChartPanel, row 7 + i is held against the splitter's
            // row 2 + i, so order counts as well as content.
            for (int i = 0; i < 37; ++i)
                EXPECT_TRUE(sameRow(info.members[size_t(c.dockableBlockAt + i)],
                                    splitterRows[size_t(2 + i)]))
                    << i;
        }
        // Only the four docks have this block; the splitter, the window and the panels carry -1
        // and are passed over.
        if (c.dockBlockAt >= 0) {
            for (int i = 0; i < 15; ++i)
                EXPECT_TRUE(
                    sameRow(info.members[size_t(c.dockBlockAt + i)], rootRows[size_t(15 + i)]))
                    << i;
        }
    }
    // The last three numbers add up to the first, 613 + 26 + 15 = 654. Since a row without a
    // setter kind is either read-only or never stored, this also means that no never-stored row
    // has a setter kind. A change to one table usually moves two of these numbers.
    EXPECT_EQ(total, 654);
    EXPECT_EQ(withSetter, 613);
    EXPECT_EQ(readOnly, 26);
    EXPECT_EQ(neverStored, 15);
}

TEST(DockMemberTable, DiscriminatorsFindTheirClassExactly)
{
    for (DockClass c : kAllClasses) {
        const DockClassInfo& info = dockClassInfo(c);
        // Addresses are compared: there is one lasting info object for each class, and both ways
        // of looking it up must lead to it.
        EXPECT_EQ(dockClassByDiscriminator(info.discriminator), &info);
    }
    // The whole name has to match: neither a changed case (a small "p" in the first) nor the bare
    // class name in the second finds anything.
    EXPECT_EQ(dockClassByDiscriminator("Vexlane.App.Docks.Panels.Chartpanel"), nullptr);
    EXPECT_EQ(dockClassByDiscriminator("ChartPanel"), nullptr);
}

TEST(DockMemberTable, AccessorsAcceptOnlyTheirDeclaringClass)
{
    DockLayout layout;
    // The accessors take any ReactiveBase, so the compiler does not stop a row from being used on
    // the wrong object. The check at run time is what this test is about.
    ReactiveBase* window = layout.create<DocksDockWindow>();
    ReactiveBase* chart = layout.create<ChartPanel>();
    ReactiveBase* log = layout.create<LogPanel>();
    // Both rows come from LogPanel's table but belong to different levels, and the level decides
    // which objects they accept.
    const DockMemberInfo& dockableId = test::memberRow(DockClass::LogPanel, DockMember::Id);
    const DockMemberInfo& toolBounds = test::memberRow(DockClass::LogPanel, DockMember::MdiBounds);
    EXPECT_EQ(dockableId.level, DockLevel::DockableBase);
    EXPECT_EQ(toolBounds.level, DockLevel::Tool);

    // The Id row taken from LogPanel must work on every class that derives from DockableBase. The
    // window is left out because it is no dockable; its Id is a member of its own, at level
    // DockWindow.
    for (DockClass c : kAllClasses) {
        if (c == DockClass::DocksDockWindow)
            continue;
        ReactiveBase* object = dockClassInfo(c).create(layout);
        dockableId.set(*object, val<std::optional<QString>>(QStringLiteral("x")));
        EXPECT_TRUE(sameDockValue(dockableId.get(*object),
                                  val<std::optional<QString>>(QStringLiteral("x"))));
    }
    try {
        dockableId.get(*window);
        FAIL();
    } catch (const InvalidCastException& e) {
        // The message names the object's real class by its discriminator and the wanted one by its
        // level.
        EXPECT_EQ(e.message(), QStringLiteral("Unable to cast object of type "
                                              "'Vexlane.App.Docks.Layout.DocksDockWindow' to "
                                              "type 'DockableBase'."));
    }
    // ChartPanel has an MdiBounds too, but declared at another level, and an equal name is not
    // enough. The next line shows that the refused set left the bounds as they were.
    EXPECT_THROW(toolBounds.set(*chart, val(DockRect{1, 2, 3, 4})), InvalidCastException);
    EXPECT_EQ(static_cast<ChartPanel*>(chart)->mdiBounds(), DockRect{});
    toolBounds.set(*log, val(DockRect{1, 2, 3, 4}));
    EXPECT_EQ(static_cast<LogPanel*>(log)->mdiBounds(), (DockRect{1, 2, 3, 4}));
}

// ---------------------------------------------------------------------------------------
// Initial values, as a new object and as one read from a file that holds no member

using Defaults = std::map<std::pair<DockLevel, DockMember>, DockValue>;

// The key is level and member together, because one member name can be declared at several levels
// with different values: Id starts empty in a dockable but as "IDockWindow" in a window.
Defaults expectedDefaults()
{
    using L = DockLevel;
    using M = DockMember;
    using Text = std::optional<QString>;
    using OptInt = std::optional<qint32>;
    Defaults d;
    // emplace keeps the first value for a key, so a pair listed twice would not take the later
    // one.
    const auto add = [&d](L level, std::initializer_list<std::pair<M, DockValue>> values) {
        for (const auto& [member, value] : values)
            d.emplace(std::pair(level, member), value);
    };
    // Two kinds of "nothing" must be told apart here. Id and Title start as empty texts, DockGroup
    // and SelectorTitle as no text at all. Sizes and proportions start as NaN and not as 0, which
    // would be a real size. Enumerations are listed by their number, as a DockValue holds them.
    add(L::DockableBase, {{M::Id, val<Text>(QString())},
                          {M::Title, val<Text>(QString())},
                          {M::Context, val(QVariant())},
                          {M::Owner, val<DockableBase*>(nullptr)},
                          {M::OriginalOwner, val<DockableBase*>(nullptr)},
                          {M::Factory, val<DockFactory*>(nullptr)},
                          {M::IsEmpty, val(false)},
                          {M::IsCollapsable, val(true)},
                          {M::Proportion, val(kNaN)},
                          {M::Dock, val<qint32>(0)},
                          {M::DockingState, val<qint32>(1)},
                          {M::Column, val<qint32>(0)},
                          {M::Row, val<qint32>(0)},
                          {M::ColumnSpan, val<qint32>(1)},
                          {M::RowSpan, val<qint32>(1)},
                          {M::IsSharedSizeScope, val(false)},
                          {M::CollapsedProportion, val(kNaN)},
                          {M::MinWidth, val(kNaN)},
                          {M::MaxWidth, val(kNaN)},
                          {M::MinHeight, val(kNaN)},
                          {M::MaxHeight, val(kNaN)},
                          {M::CanClose, val(true)},
                          {M::CanPin, val(true)},
                          {M::KeepPinnedDockableVisible, val(false)},
                          {M::PinnedDockDisplayModeOverride, val<OptInt>(std::nullopt)},
                          {M::PinnedBounds, val<std::optional<DockRect>>(std::nullopt)},
                          {M::CanFloat, val(true)},
                          {M::CanDrag, val(true)},
                          {M::CanDrop, val(true)},
                          {M::CanDockAsDocument, val(true)},
                          {M::DockCapabilityOverrides, val<DockCapabilityOverrides*>(nullptr)},
                          {M::IsModified, val(false)},
                          {M::DockGroup, val<Text>(std::nullopt)},
                          {M::AllowedDockOperations, val<qint32>(63)},
                          {M::AllowedDropOperations, val<qint32>(63)},
                          {M::ShowInSelector, val(true)},
                          {M::SelectorTitle, val<Text>(std::nullopt)}});
    // IsActive stands here and again under the panels' levels below: a dock and a panel each
    // declare their own.
    add(L::DockBase, {{M::VisibleDockables, val<DockableList*>(nullptr)},
                      {M::ActiveDockable, val<DockableBase*>(nullptr)},
                      {M::DefaultDockable, val<DockableBase*>(nullptr)},
                      {M::FocusedDockable, val<DockableBase*>(nullptr)},
                      {M::IsActive, val(false)},
                      {M::OpenedDockablesCount, val<qint32>(0)},
                      {M::CanCloseLastDockable, val(true)},
                      {M::DockCapabilityPolicy, val<DockCapabilityPolicy*>(nullptr)},
                      {M::CanGoBack, val(false)},
                      {M::CanGoForward, val(false)},
                      {M::EnableGlobalDocking, val(true)}});
    add(L::DocumentDock, {{M::CanCreateDocument, val(false)},
                          {M::DocumentFactory, val(DockDocumentFactory())},
                          {M::EnableWindowDrag, val(false)},
                          {M::LayoutMode, val<qint32>(0)},
                          {M::TabsLayout, val<qint32>(0)},
                          {M::CloseButtonShowMode, val<qint32>(0)},
                          {M::EmptyContent, val(QVariant(QStringLiteral("No documents open")))}});
    add(L::ProportionalDock, {{M::Orientation, val<qint32>(0)}});
    // The lists are null in an object made directly. A root dock from DocksFactory gets its four
    // pinned lists from the factory, as EveryObjectHasItsOwnLists shows.
    add(L::RootDock, {{M::IsFocusableRoot, val(true)},
                      {M::HiddenDockables, val<DockableList*>(nullptr)},
                      {M::LeftPinnedDockables, val<DockableList*>(nullptr)},
                      {M::RightPinnedDockables, val<DockableList*>(nullptr)},
                      {M::TopPinnedDockables, val<DockableList*>(nullptr)},
                      {M::BottomPinnedDockables, val<DockableList*>(nullptr)},
                      {M::PinnedDock, val<ToolDock*>(nullptr)},
                      {M::PinnedDockDisplayMode, val<qint32>(0)},
                      {M::Window, val<DockWindow*>(nullptr)},
                      {M::Windows, val<DockWindowList*>(nullptr)},
                      {M::FloatingWindowHostMode, val<qint32>(0)},
                      {M::RootDockCapabilityPolicy, val<DockCapabilityPolicy*>(nullptr)},
                      {M::EnableAdaptiveGlobalDockTargets, val(false)}});
    add(L::ToolDock, {{M::Alignment, val<qint32>(-1)},
                      {M::IsExpanded, val(false)},
                      {M::AutoHide, val(true)},
                      {M::GripMode, val<qint32>(0)}});
    add(L::ProportionalDockSplitter, {{M::CanResize, val(true)}, {M::ResizePreview, val(false)}});
    // Document and Tool both declare these six members, so each needs its own entries although the
    // values are the same.
    for (L panel : {L::Document, L::Tool})
        add(panel, {{M::MdiBounds, val(DockRect{0, 0, 0, 0})},
                    {M::MdiState, val<qint32>(0)},
                    {M::MdiZIndex, val<qint32>(0)},
                    {M::IsOpen, val(false)},
                    {M::IsActive, val(false)},
                    {M::IsSelected, val(false)}});
    // Id and Title start with a text here, not empty as in a dockable. ShowInTaskbar has three
    // states and starts with no value, which is not the same as false.
    add(L::DockWindow, {{M::Id, val<Text>(QStringLiteral("IDockWindow"))},
                        {M::X, val(0.0)},
                        {M::Y, val(0.0)},
                        {M::Width, val(0.0)},
                        {M::Height, val(0.0)},
                        {M::WindowState, val<qint32>(0)},
                        {M::Topmost, val(false)},
                        {M::Title, val<Text>(QStringLiteral("IDockWindow"))},
                        {M::OwnerMode, val<qint32>(0)},
                        {M::ParentWindow, val<DockWindow*>(nullptr)},
                        {M::IsModal, val(false)},
                        {M::ShowInTaskbar, val<std::optional<bool>>(std::nullopt)},
                        {M::Owner, val<DockableBase*>(nullptr)},
                        {M::Factory, val<DockFactory*>(nullptr)},
                        {M::Layout, val<RootDock*>(nullptr)},
                        {M::Host, val<QObject*>(nullptr)}});
    return d;
}

// Walks the object's own member table and looks each row up, rather than the other way round, so a
// member added to a table fails here until its initial value is entered in expectedDefaults. Rows
// without a getter and members in `skip` are passed over.
void expectDefaults(const ReactiveBase& object, std::initializer_list<DockMember> skip = {})
{
    // Built once, at the first call, and shared by all objects checked after it.
    static const Defaults expected = expectedDefaults();
    for (const DockMemberInfo& row : dockClassInfo(object.dockClass()).members) {
        if (!row.get || std::find(skip.begin(), skip.end(), row.member) != skip.end())
            continue;
        SCOPED_TRACE(std::string(row.key()));
        // Every command member holds a command of this object's own (see DockCommandsTest).
        if (row.kind == DockValueKind::Command) {
            auto* command = std::get<RelayCommand*>(row.get(object));
            ASSERT_TRUE(command);
            // As the command's QObject parent, the object also deletes it, so a command handed to
            // two objects would die with the first.
            EXPECT_EQ(command->parent(), &object);
            continue;
        }
        const auto found = expected.find({row.level, row.member});
        // Must be fatal, since the next line reads through the iterator. It ends only this helper;
        // the calling test goes on with its next object.
        ASSERT_NE(found, expected.end());
        // sameDockValue takes NaN as equal to NaN, which the many NaN entries depend on; a plain
        // == would fail for them.
        EXPECT_TRUE(sameDockValue(row.get(object), found->second));
    }
}

TEST(DockDefaults, NewObjectsHoldTheInitialValues)
{
    DockLayout layout;
    for (DockClass c : kAllClasses) {
        SCOPED_TRACE(std::string(dockClassInfo(c).discriminator));
        ReactiveBase* object = dockClassInfo(c).create(layout);
        // The log is attached once the object exists, so it covers the reading that follows: a
        // getter must not announce a change, for instance by creating something on first use.
        test::ChangeLog log(*object);
        expectDefaults(*object);
        EXPECT_TRUE(log.names.isEmpty());
    }
}

TEST(DockDefaults, ObjectsReadWithoutMembersHoldTheInitialValues)
{
    for (DockClass c : kAllClasses) {
        const std::string type(dockClassInfo(c).discriminator);
        SCOPED_TRACE(type);
        const char* rootType = "Vexlane.App.Docks.Layout.DocksRootDock";
        // Only a root dock can be the outermost object, so every other class is wrapped in one. A
        // window goes into "Windows", because the reader refuses it among the dockables; the rest
        // go into "VisibleDockables".
        std::string json;
        if (c == DockClass::DocksRootDock)
            json = R"({"$id":"1","$type":")" + type + R"("})";
        else
            json = std::string(R"({"$id":"1","$type":")") + rootType + R"(",")" +
                   (c == DockClass::DocksDockWindow ? "Windows" : "VisibleDockables") +
                   R"(":[{"$type":")" + type + R"(","$id":"2"}]})";
        const auto layout = DockLayoutJson::read(QByteArray::fromStdString(json));
        ASSERT_TRUE(layout);
        RootDock* root = layout->root();
        if (c == DockClass::DocksRootDock) {
            expectDefaults(*root);
        } else if (c == DockClass::DocksDockWindow) {
            expectDefaults(*root->windows()->at(0));
        } else {
            ReactiveBase* object = root->visibleDockables()->at(0);
            // expectDefaults checks an object against the table of whatever class it has, so an
            // object of the wrong class would pass there. This line rules that out first.
            ASSERT_EQ(object->dockClass(), c);
            // The Owner expected here is null although the object sits in the root's list: reading
            // fills in only what the text says, and initLayout sets the owners.
            expectDefaults(*object);
        }
    }
}

TEST(DockDefaults, EveryObjectHasItsOwnLists)
{
    DocksFactory factory;
    DockLayout layout;
    DocksRootDock* a = factory.createRootDock(layout);
    DocksRootDock* b = factory.createRootDock(layout);
    // Holds the addresses of the lists. Two roots with four lists each give 8 entries; a list used
    // twice would appear once and make the count smaller.
    QSet<const void*> lists;
    for (RootDock* root : {static_cast<RootDock*>(a), static_cast<RootDock*>(b)})
        for (DockableList* list : {root->leftPinnedDockables(), root->rightPinnedDockables(),
                                   root->topPinnedDockables(), root->bottomPinnedDockables()}) {
            ASSERT_TRUE(list);
            EXPECT_TRUE(list->isEmpty());
            lists.insert(list);
        }
    EXPECT_EQ(lists.size(), 8);
    // The factory leaves the hidden list null, so code that hides a dockable cannot count on
    // finding a list.
    EXPECT_EQ(a->hiddenDockables(), nullptr);
}

// ---------------------------------------------------------------------------------------
// Setters

class RecordingFactory : public DocksFactory {
public:
    // The hooks called, in order, one text for each call.
    QStringList calls;

    // The overrides record and do nothing else. The work that DocksFactory would do in them is
    // left out, so whatever a case sees comes from the setter alone.
    void initActiveDockable(DockableBase* dockable, DockBase*) override
    {
        calls.append(QStringLiteral("initActive:") + name(dockable));
    }
    void onFocusedDockableChanged(DockableBase* dockable) override
    {
        calls.append(QStringLiteral("focused:") + name(dockable));
    }
    void onDockingWindowStatePropertyChanged(DockableBase* dockable, DockMember property) override
    {
        // Gives texts such as "state:x:IsOpen", with the dockable's id in the middle.
        calls.append(QStringLiteral("state:") + name(dockable) + u':' +
                     QString::fromLatin1(dockMemberKey(property)));
    }

private:
    // "-" stands for a null dockable and "?" for one without an id, so "initActive:-" means that
    // the hook was called with null.
    static QString name(const DockableBase* d) { return d ? d->id().value_or(u"?"_s) : u"-"_s; }
};

struct SetterCase {
    const char* name;
    DockClass dockClass;
    DockMember member;
    // Needed where the case has to start from something other than the initial value; without it
    // the object is used as created.
    std::optional<DockValue> first; // set before recording, when given
    DockValue value;
    // Names of the members announced as changed, in order. CanGoBack and CanGoForward may stand
    // here too, although they are not the member being set.
    QStringList changes;
    QStringList hooks;
};

// Objects in the cases below are named "x"; `other` is a second dockable with id "y".
std::vector<SetterCase> setterCases(DockableBase* other, DockableList* list,
                                    DockableList* sameEntries)
{
    using C = DockClass;
    using M = DockMember;
    using Text = std::optional<QString>;
    const QString abc = QStringLiteral("abc");
    // The same three letters put together in another string, so the case passes only if the setter
    // compares the text and not where it is stored.
    QString abcElsewhere = QStringLiteral("ab");
    abcElsewhere += u'c';
    // Equality differs by kind: NaN equals NaN, -0.0 equals 0.0, text goes by content and case,
    // and a list by identity, so another list with the same entries is a change. The hooks follow
    // rules of their own. Setting the active or focused dockable calls the factory even when the
    // value stays the same, and the active one announces the navigation state as well.
    // DockingState calls the factory for a panel but not for a dock.
    return {
        {"NaNOntoNaN", C::LogPanel, M::Proportion, {}, val(kNaN), {}, {}},
        {"MinusZeroOntoZero", C::LogPanel, M::MinWidth, val(0.0), val(-0.0), {}, {}},
        {"NumberChange", C::LogPanel, M::MinWidth, val(0.0), val(1.0), {u"MinWidth"_s}, {}},
        {"EqualNaNBounds",
         C::ChartPanel,
         M::MdiBounds,
         val(DockRect{kNaN, kNaN, 1, 2}),
         val(DockRect{kNaN, kNaN, 1, 2}),
         {},
         {}},
        {"BoundsChange",
         C::ChartPanel,
         M::MdiBounds,
         {},
         val(DockRect{0, 0, 0, 1}),
         {u"MdiBounds"_s},
         {}},
        {"SameTextOtherString",
         C::DocksSplitter,
         M::DockGroup,
         val<Text>(abc),
         val<Text>(abcElsewhere),
         {},
         {}},
        {"TextCase",
         C::DocksSplitter,
         M::DockGroup,
         val<Text>(abc),
         val<Text>(QStringLiteral("ABC")),
         {u"DockGroup"_s},
         {}},
        {"EmptyTextIsNotNone",
         C::DocksSplitter,
         M::Title,
         {},
         val<Text>(std::nullopt),
         {u"Title"_s},
         {}},
        {"AbsentOntoAbsent",
         C::WorkersPanel,
         M::PinnedDockDisplayModeOverride,
         {},
         val<std::optional<qint32>>(std::nullopt),
         {},
         {}},
        {"PresentOntoAbsent",
         C::WorkersPanel,
         M::PinnedDockDisplayModeOverride,
         {},
         val<std::optional<qint32>>(0),
         {u"PinnedDockDisplayModeOverride"_s},
         {}},
        {"AnotherListSameEntries",
         C::DocksToolDock,
         M::VisibleDockables,
         val(list),
         val(sameEntries),
         {u"VisibleDockables"_s},
         {}},
        {"SameList", C::DocksToolDock, M::VisibleDockables, val(list), val(list), {}, {}},
        {"UndefinedEnumValue",
         C::DocksProportionalDock,
         M::Orientation,
         {},
         val<qint32>(5),
         {u"Orientation"_s},
         {}},
        {"SameDockingState", C::LogPanel, M::DockingState, {}, val<qint32>(1), {}, {}},
        {"NewDockingState",
         C::LogPanel,
         M::DockingState,
         {},
         val<qint32>(9),
         {u"DockingState"_s},
         {u"state:x:DockingState"_s}},
        {"DockingStateOfADock",
         C::DocksToolDock,
         M::DockingState,
         {},
         val<qint32>(9),
         {u"DockingState"_s},
         {}},
        {"SameIsOpen", C::TasksPanel, M::IsOpen, {}, val(false), {}, {}},
        {"NewIsOpen",
         C::TasksPanel,
         M::IsOpen,
         {},
         val(true),
         {u"IsOpen"_s},
         {u"state:x:IsOpen"_s}},
        {"NewIsSelected",
         C::ChartPanel,
         M::IsSelected,
         {},
         val(true),
         {u"IsSelected"_s},
         {u"state:x:IsSelected"_s}},
        {"SameActiveDockable",
         C::DocksToolDock,
         M::ActiveDockable,
         {},
         val<DockableBase*>(nullptr),
         {u"CanGoBack"_s, u"CanGoForward"_s},
         {u"initActive:-"_s}},
        {"NewActiveDockable",
         C::DocksToolDock,
         M::ActiveDockable,
         {},
         val(other),
         {u"ActiveDockable"_s, u"CanGoBack"_s, u"CanGoForward"_s},
         {u"initActive:y"_s}},
        {"SameFocusedDockable",
         C::DocksRootDock,
         M::FocusedDockable,
         val(other),
         val(other),
         {},
         {u"focused:y"_s}},
        {"CommandPlainStoreOfNone",
         C::DocksDocumentDock,
         M::CreateDocument,
         {},
         val<RelayCommand*>(nullptr),
         {},
         {}},
        {"DocumentFactoryPlainStoreOfNone",
         C::DocksDocumentDock,
         M::DocumentFactory,
         {},
         val(DockDocumentFactory()),
         {},
         {}},
        {"PinnedBoundsSilent",
         C::LogPanel,
         M::PinnedBounds,
         {},
         val<std::optional<DockRect>>(DockRect{1, 2, 3, 4}),
         {},
         {}},
    };
}

TEST(DockSetters, NotifyOnlyRealChangesAndCallTheFactoryHooks)
{
    DockLayout layout;
    RecordingFactory factory;
    DockableBase* other = factory.createPanel(layout, u"Chart");
    other->setId(QStringLiteral("y"));
    DockableList* list = factory.createList(layout, {other});
    // A second list with the same single entry: equal in content, different in identity.
    DockableList* sameEntries = factory.createList(layout, {other});
    for (const SetterCase& c : setterCases(other, list, sameEntries)) {
        SCOPED_TRACE(c.name);
        // A fresh object for each case, so that no case depends on what an earlier one left
        // behind.
        auto* object = dynamic_cast<DockableBase*>(dockClassInfo(c.dockClass).create(layout));
        ASSERT_TRUE(object);
        object->setId(QStringLiteral("x"));
        const DockMemberInfo& row = test::memberRow(c.dockClass, c.member);
        if (c.first)
            row.set(*object, *c.first);
        // The order matters. The id and the first value are set while the object has no factory,
        // and setting the factory is itself over before the calls are cleared and the log is
        // attached. What is recorded after that comes from the one set below.
        object->setFactory(&factory);
        factory.calls.clear();
        test::ChangeLog log(*object);
        row.set(*object, c.value);
        // Joined into one text, so that the order is compared too and a failure prints both lists
        // in readable form.
        EXPECT_EQ(log.names.join(u',').toStdString(), c.changes.join(u',').toStdString());
        // Each change is announced as changing first; the navigation state only as changed.
        QStringList changing = c.changes;
        // For NewActiveDockable this leaves just ActiveDockable to be announced as changing, out
        // of three members announced as changed.
        changing.removeAll(u"CanGoBack"_s);
        changing.removeAll(u"CanGoForward"_s);
        EXPECT_EQ(log.changing.join(u',').toStdString(), changing.join(u',').toStdString());
        EXPECT_EQ(factory.calls.join(u',').toStdString(), c.hooks.join(u',').toStdString());
        // Checked for the silent cases too: no announcement does not mean that the value was not
        // stored.
        EXPECT_TRUE(sameDockValue(row.get(*object), c.value));
    }
}

TEST(DockSetters, ChangedIsRaisedAfterTheValueIsStored)
{
    DockLayout layout;
    auto* dock = layout.create<DocksToolDock>();
    std::optional<Alignment> seen;
    // The handler reads the dock while the signal is being sent, as a view would. If the signal
    // came before the store it would see the old alignment, and if it did not come at all `seen`
    // would stay empty.
    QObject::connect(dock, &ReactiveBase::changed, [&](DockMember) { seen = dock->alignment(); });
    dock->setAlignment(Alignment::Top);
    EXPECT_EQ(seen, Alignment::Top);
}

TEST(DockSetters, ChangingIsRaisedBeforeChangedWithTheOldValueInPlace)
{
    DockLayout layout;
    auto* dock = layout.create<DocksDocumentDock>();
    auto* chart = layout.create<ChartPanel>();
    // Set before the handlers are connected, so the record starts at the change to Mdi from a
    // known mode.
    dock->setLayoutMode(DocumentLayoutMode::Tabbed);
    QStringList seen;
    // Reads the value at the moment of the signal, which is how the record shows the old one under
    // "changing" and the new one under "changed". Other members get an empty value, hence the bare
    // "changed:CanGoBack=".
    const auto describe = [&](const char* when, DockMember member) {
        QString value;
        if (member == DockMember::LayoutMode)
            value = QString::number(qint32(dock->layoutMode()));
        else if (member == DockMember::ActiveDockable)
            value = dock->activeDockable() ? u"chart"_s : u"none"_s;
        seen.append(QString::fromLatin1(when) + u':' + QString::fromLatin1(dockMemberKey(member)) +
                    u'=' + value);
    };
    QObject::connect(dock, &ReactiveBase::changing,
                     [&](DockMember member) { describe("changing", member); });
    QObject::connect(dock, &ReactiveBase::changed,
                     [&](DockMember member) { describe("changed", member); });
    dock->setLayoutMode(DocumentLayoutMode::Mdi);
    dock->setLayoutMode(DocumentLayoutMode::Mdi); // the same value: nothing
    dock->setActiveDockable(chart);
    // Two entries for the one real change of mode, 0 to 1, and none for its repetition. The active
    // dockable follows with its own pair, and the navigation state comes last, as changed only.
    EXPECT_EQ(seen.join(u' ').toStdString(),
              "changing:LayoutMode=0 changed:LayoutMode=1 changing:ActiveDockable=none "
              "changed:ActiveDockable=chart changed:CanGoBack= changed:CanGoForward=");
}

TEST(DockSetters, AFailingChangingSubscriberLeavesTheOldValue)
{
    DockLayout layout;
    auto* dock = layout.create<DocksToolDock>();
    QObject::connect(dock, &ReactiveBase::changing, [](DockMember) { throw Error(u"no"_s); });
    // AutoHide starts as true, so false is a real change and reaches the subscriber. The exception
    // passes through the setter before it has stored anything, so a subscriber can veto a change
    // in this way.
    EXPECT_THROW(dock->setAutoHide(false), Error);
    EXPECT_TRUE(dock->autoHide());
}

TEST(DockSetters, PinnedBoundsArePresentOnlyWithAFiniteSize)
{
    struct Case {
        DockRect stored;
        bool present;
    };
    // Only width and height decide. A NaN position is allowed and so is a size of zero, but a NaN
    // or infinite width or height makes the bounds count as absent.
    const Case cases[] = {
        {{1, 2, 3, 4}, true},           {{kNaN, kNaN, 3, 4}, true},      {{0, 0, kNaN, 4}, false},
        {{0, 0, 3, test::kInf}, false}, {{0, 0, -test::kInf, 4}, false}, {{0, 0, 0, 0}, true},
    };
    DockLayout layout;
    auto* panel = layout.create<ScannerPanel>();
    // One panel serves all cases, so the absent ones come after bounds that were present: a size
    // that is not finite must replace them, not leave the old ones standing.
    for (const Case& c : cases) {
        panel->setPinnedBounds(c.stored);
        EXPECT_EQ(panel->pinnedBounds().has_value(), c.present);
        if (c.present) {
            // The second case holds a NaN position, so this also relies on DockRect's == taking
            // two NaNs as equal.
            EXPECT_EQ(*panel->pinnedBounds(), c.stored);
        }
    }
    // Present bounds, left by the last case, can also be cleared outright.
    panel->setPinnedBounds(std::nullopt);
    EXPECT_FALSE(panel->pinnedBounds().has_value());
}

TEST(DockSetters, LiveMembersAreStoredWithoutNotification)
{
    DockLayout layout;
    auto* panel = layout.create<OrdersPanel>();
    auto* chart = layout.create<ChartPanel>();
    // Plain objects on the stack, destroyed before the layout: the panels may point at them but
    // must not delete them.
    QObject table;
    QObject model;
    test::ChangeLog panelLog(*panel);
    test::ChangeLog chartLog(*chart);
    panel->setTable(&table);
    panel->setModel(&model);
    chart->setModel(&model);
    EXPECT_EQ(panel->table(), &table);
    EXPECT_EQ(chart->model(), &model);
    // Whoever shows a table or a model cannot wait for a change signal after setting it; the log
    // stays empty although the values are in place.
    EXPECT_TRUE(panelLog.names.isEmpty());
    EXPECT_TRUE(chartLog.names.isEmpty());
}

} // namespace
} // namespace vexlane
