// The layout file's text: byte-exact output for two reference layouts, reading them back
// with their sharing, and what the reader refuses and accepts.
#include <gtest/gtest.h>

#include "DockTestSupport.h"
#include "app/docks/layout/DockCapabilityPolicy.h"
#include "app/docks/layout/DockLayoutJson.h"
#include "app/docks/layout/DocksFactory.h"
#include "app/docks/panels/ChartPanel.h"
#include "app/docks/panels/TablePanels.h"
#include "base/Error.h"

namespace vexlane {
namespace {

using test::goldenLayout;

// Gives null both for a null entry and for an entry of another class, so the result should be
// asserted before use. The dock must have a list and `i` must lie inside it; neither is checked
// here.
template <typename T> T* childAt(const DockBase* dock, qsizetype i)
{
    return dynamic_cast<T*>(dock->visibleDockables()->at(i));
}

TEST(DockLayoutJson, DefaultLayoutIsWrittenByteForByte)
{
    DocksFactory factory;
    const auto layout = factory.createLayout();
    // The whole text is compared, so a change in member order, indentation or line ends fails as
    // surely as a changed value. The layout goes to the writer straight from createLayout, without
    // initLayout.
    EXPECT_EQ(DockLayoutJson::write(*layout->root()), goldenLayout("default-layout.json"));
}

TEST(DockLayoutJson, RichLayoutIsWrittenByteForByte)
{
    const auto layout = test::buildRichLayout();
    EXPECT_EQ(DockLayoutJson::write(*layout->root()), goldenLayout("rich-layout.json"));
}

TEST(DockLayoutJson, ReferenceLayoutsReadBackToTheSameText)
{
    for (const char* name : {"default-layout.json", "rich-layout.json"}) {
        // The same assertions run for both files; the trace says which one failed.
        SCOPED_TRACE(name);
        const QByteArray text = goldenLayout(name);
        const auto layout = DockLayoutJson::read(text);
        ASSERT_TRUE(layout && layout->root());
        // Writing again what was read shows a member that the reader drops or alters. An error
        // that reader and writer share would cancel out here, which is why the next test looks at
        // the objects themselves.
        EXPECT_EQ(DockLayoutJson::write(*layout->root()), text);
    }
}

TEST(DockLayoutJson, RichLayoutReadsBackWithItsSharing)
{
    const auto layout = DockLayoutJson::read(goldenLayout("rich-layout.json"));
    ASSERT_TRUE(layout);
    RootDock* root = layout->root();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->id(), QStringLiteral("Root"));

    // One policy object behind four members, across the floating window's root too.
    DockCapabilityPolicy* policy = root->rootDockCapabilityPolicy();
    ASSERT_TRUE(policy);
    EXPECT_EQ(policy->canClose, false);
    EXPECT_EQ(policy->canFloat, true);
    // An unset flag is a third state beside true and false, and has to come back as unset.
    EXPECT_FALSE(policy->canPin.has_value());
    EXPECT_EQ(root->dockCapabilityPolicy(), policy);

    auto* main = childAt<DocksProportionalDock>(root, 0);
    ASSERT_TRUE(main);
    // These compare addresses: the active and the default dockable must be the very object in the
    // list, not a second one with equal members.
    EXPECT_EQ(root->activeDockable(), main);
    EXPECT_EQ(root->defaultDockable(), main);
    EXPECT_EQ(main->owner(), root);
    auto* tools = childAt<DocksToolDock>(main, 0);
    auto* splitter = childAt<DocksSplitter>(main, 1);
    auto* documents = childAt<DocksDocumentDock>(main, 2);
    ASSERT_TRUE(tools && splitter && documents);
    // An empty id and no id are different values. The splitter's id is present and empty, while a
    // null "Id" in the text reads as no value.
    EXPECT_EQ(splitter->id(), QString());
    EXPECT_TRUE(splitter->id().has_value());
    EXPECT_EQ(documents->dockCapabilityPolicy(), policy);

    // The hidden log panel was written first, its owner (the tool dock) in full inside it.
    auto* log = dynamic_cast<LogPanel*>(root->hiddenDockables()->at(0));
    ASSERT_TRUE(log);
    EXPECT_EQ(log->owner(), tools);
    EXPECT_EQ(root->bottomPinnedDockables()->at(0)->owner(), tools);
    EXPECT_EQ(root->bottomPinnedDockables()->at(0)->pinnedBounds(), (DockRect{10, 20.5, 250, 300}));
    // A missing list and an empty list are kept apart: the right side comes back as null, the left
    // side as a list without entries.
    EXPECT_EQ(root->rightPinnedDockables(), nullptr);
    EXPECT_TRUE(root->leftPinnedDockables()->isEmpty());

    auto* workers = childAt<WorkersPanel>(tools, 1);
    ASSERT_TRUE(workers);
    EXPECT_EQ(tools->activeDockable(), workers);
    // The title mixes characters that JSON must escape (quote, tab, backslash) with others that a
    // writer may escape or not. The last symbol lies above U+FFFF, so a QString holds it as two
    // code units that have to stay together.
    EXPECT_EQ(workers->title(), QString::fromUtf8("W\u00f6rkers \"quoted\" <&> \U0001F4C8\t\\"));
    ASSERT_TRUE(workers->dockCapabilityOverrides());
    EXPECT_TRUE(workers->dockCapabilityOverrides()->hasAnyOverride());
    auto* tasks = childAt<TasksPanel>(tools, 0);
    ASSERT_TRUE(tasks);
    // An overrides object that overrides nothing still comes back as an object, not as null.
    EXPECT_FALSE(tasks->dockCapabilityOverrides()->hasAnyOverride());
    // JSON has no numerals for these values, so they are read from the words "Infinity",
    // "-Infinity" and "NaN". The last needs isnan, because NaN is unequal even to itself.
    EXPECT_EQ(tasks->maxWidth(), test::kInf);
    EXPECT_EQ(tasks->minHeight(), -test::kInf);
    EXPECT_TRUE(std::isnan(tasks->maxHeight()));

    auto* chart = childAt<ChartPanel>(documents, 0);
    EXPECT_EQ(documents->activeDockable(), chart);
    EXPECT_EQ(root->focusedDockable(), chart);

    // Windows: the second names the first as parent; each root links back to its window;
    // the first window's root shares the main root's hidden list.
    DockWindowList* windows = root->windows();
    ASSERT_TRUE(windows);
    ASSERT_EQ(windows->size(), 2);
    DockWindow* window1 = windows->at(0);
    DockWindow* window2 = windows->at(1);
    EXPECT_EQ(window2->parentWindow(), window1);
    EXPECT_EQ(window1->showInTaskbar(), true);
    EXPECT_EQ(window2->showInTaskbar(), false);
    ASSERT_TRUE(window1->layout() && window2->layout());
    // Window and root point at each other, so one of the two links can only be a reference to an
    // object whose reading has begun but not ended.
    EXPECT_EQ(window1->layout()->window(), window1);
    EXPECT_EQ(window2->layout()->window(), window2);
    // The list object itself is shared, not merely its entries: a change through one root shows in
    // the other.
    EXPECT_EQ(window1->layout()->hiddenDockables(), root->hiddenDockables());
    EXPECT_EQ(window2->layout()->rootDockCapabilityPolicy(), policy);
    EXPECT_EQ(window2->layout()->visibleDockables(), nullptr);
    EXPECT_TRUE(window2->layout()->windows()->isEmpty());
    auto* orders = dynamic_cast<OrdersPanel*>(
        childAt<DocksToolDock>(window1->layout(), 0)->visibleDockables()->at(0));
    ASSERT_TRUE(orders);
    EXPECT_EQ(orders->mdiState(), MdiWindowState(7));
}

TEST(DockLayoutJson, PinnedDockIsLeftOutOfTheFile)
{
    DocksFactory factory;
    const auto layout = factory.createLayout();
    const QByteArray before = DockLayoutJson::write(*layout->root());
    // The dock is set after the first write, so the two texts differ if the writer lets anything
    // of it through. The reader keeps the same rule from its side and refuses an object there
    // (PinnedDockObject in kRefused).
    layout->root()->setPinnedDock(factory.createToolDock(*layout));
    EXPECT_EQ(DockLayoutJson::write(*layout->root()), before);
}

TEST(DockLayoutJson, WritingFailsBeyondSixtyFourLevels)
{
    // Each nested dock takes three levels: its object, its list object and the list's array.
    DocksFactory factory;
    DockLayout layout;
    auto* root = factory.createRootDock(layout);
    DockBase* outer = root;
    // The root is level 1 and each pass hangs one more dock inside the last, so after 21 passes
    // the innermost dock stands at level 64.
    for (int i = 0; i < 21; ++i) {
        DockBase* inner = factory.createProportionalDock(layout);
        outer->setVisibleDockables(factory.createList(layout, {inner}));
        outer = inner;
    }
    EXPECT_NO_THROW(DockLayoutJson::write(*root)); // 1 + 21 * 3 = 64 levels
    // `outer` is now the innermost dock. Its list object would be level 65, the array 66 and the
    // new dock 67, so the writer has to give up.
    DockBase* deeper = factory.createProportionalDock(layout);
    outer->setVisibleDockables(factory.createList(layout, {deeper}));
    EXPECT_THROW(DockLayoutJson::write(*root), JsonException);
}

// A root-dock object with `members` after its metadata.
QByteArray rootWith(const char* members)
{
    // The root takes id "1", which the cases below name in {"$ref":"1"}. `members` is raw JSON
    // without a leading comma or closing brace; the comma is added only when there is something to
    // follow it. The metadata stands first because the reader refuses it after an ordinary member.
    return QByteArray(R"({"$id":"1","$type":"Vexlane.App.Docks.Layout.DocksRootDock")") +
           (members[0] ? "," : "") + members + "}";
}

// A root with an unknown member holding `arrays` arrays inside one another. The root counts as a
// level, so nested(64) is 65 levels deep, one over the limit; what the reader skips is counted
// too.
QByteArray nested(int arrays)
{
    return rootWith(
        ("\"Junk\":" + std::string(size_t(arrays), '[') + std::string(size_t(arrays), ']'))
            .c_str());
}

// One text that the reader must refuse. `name` becomes part of the test's name, so it must be
// unique and made of letters and digits.
struct Refused {
    const char* name;
    QByteArray json;
    const char* problem; // a fragment of the error text
};

// Each text should hold one fault, since the reader stops at the first it meets and `problem` must
// match that one. Faults of JSON syntax are known by the "(byte" of their position. Some cases sit
// right at a border: 2147483648 is one more than a 32-bit integer holds, nested(64) is one level
// too deep, and "nan" differs only in case from the accepted "NaN".
const Refused kRefused[] = {
    {"NotJson", "layout", "(byte"},
    {"Comment", rootWith(R"(/* note */ "Id":"x")"), "(byte"},
    {"TrailingComma", rootWith(R"("Id":"x",)"), "(byte"},
    {"TopLevelArray", "[]", "expected object"},
    {"Depth65", nested(64), "maximum depth"},
    {"DuplicateId",
     rootWith(
         R"("VisibleDockables":[{"$id":"1","$type":"Vexlane.App.Docks.Layout.DocksSplitter"}])"),
     "duplicate \"$id\""},
    {"ForwardRef",
     rootWith(R"("ActiveDockable":{"$ref":"2"},"VisibleDockables":)"
              R"([{"$id":"2","$type":"Vexlane.App.Docks.Layout.DocksSplitter"}])"),
     "names no object read before"},
    {"RefWithAnotherMember", rootWith(R"("Owner":{"$ref":"1","Id":"x"})"), "only member"},
    {"RefAfterId", rootWith(R"("Owner":{"$id":"2","$ref":"1"})"), "only member"},
    {"MetadataAfterMember",
     R"({"$type":"Vexlane.App.Docks.Layout.DocksRootDock","Id":"x","$id":"1"})",
     "unexpected metadata member"},
    {"RepeatedId", R"({"$id":"1","$id":"2","$type":"Vexlane.App.Docks.Layout.DocksRootDock"})",
     "unexpected metadata member"},
    {"UnknownType", R"({"$id":"1","$type":"Vexlane.App.Docks.Layout.DocksRootDock2"})",
     "unknown \"$type\""},
    {"CaseChangedType", R"({"$id":"1","$type":"Vexlane.App.Docks.Layout.docksRootDock"})",
     "unknown \"$type\""},
    {"RootOfAnotherClass", R"({"$id":"1","$type":"Vexlane.App.Docks.Layout.DocksToolDock"})",
     "unknown \"$type\""},
    {"TypeNotText", R"({"$id":"1","$type":7})", "expected string"},
    {"IdNotText", R"({"$id":1,"$type":"Vexlane.App.Docks.Layout.DocksRootDock"})",
     "expected string"},
    {"DockableWithoutType", rootWith(R"("VisibleDockables":[{"$id":"2","Id":"x"}])"),
     "missing \"$type\""},
    {"WindowAmongDockables",
     rootWith(R"("VisibleDockables":[{"$type":"Vexlane.App.Docks.Layout.DocksDockWindow"}])"),
     "unknown \"$type\""},
    {"RefToTheWrongKind", rootWith(R"("VisibleDockables":{"$ref":"1"})"), "another kind"},
    {"DockableRefToAList",
     rootWith(R"("HiddenDockables":{"$id":"2","$values":[]},"Owner":{"$ref":"2"})"),
     "another kind"},
    {"LowerCaseNaN", rootWith(R"("Proportion":"nan")"), "expected number"},
    {"NumberInText", rootWith(R"("Proportion":"0.5")"), "expected number"},
    {"IntegerInText", rootWith(R"("Column":"1")"), "expected integer"},
    {"FractionForInteger", rootWith(R"("Column":1.5)"), "Column"},
    {"IntegerOutOfRange", rootWith(R"("Column":2147483648)"), "Column"},
    {"FlagAsNumber", rootWith(R"("IsActive":1)"), "expected true or false"},
    {"NullFlag", rootWith(R"("IsActive":null)"), "expected true or false"},
    {"NullRectangle",
     rootWith(R"("VisibleDockables":[{"$type":"Vexlane.App.Docks.Panels.LogPanel",)"
              R"("MdiBounds":null}])"),
     "expected object"},
    {"DollarMemberInADock", rootWith(R"("$x":1)"), "unexpected metadata member"},
    {"ValuesInADock", rootWith(R"("$values":[])"), "unexpected metadata member"},
    {"TypeInAPolicy", rootWith(R"("DockCapabilityPolicy":{"$id":"2","$type":"x"})"),
     "unexpected metadata member"},
    {"PinnedDockObject",
     rootWith(R"("PinnedDock":{"$id":"2","$type":"Vexlane.App.Docks.Layout.DocksToolDock"})"),
     "pinned dock"},
    {"ValuesNotAnArray", rootWith(R"("VisibleDockables":{"$id":"2","$values":{}})"),
     "expected array"},
    {"ValuesWithoutId", rootWith(R"("VisibleDockables":{"$values":[]})"), "\"$id\" and then"},
    {"ListWithAnotherMember", rootWith(R"("VisibleDockables":{"$id":"2","$values":[],"x":1})"),
     "\"$id\" and then"},
    // Docks that hold themselves or what holds them, through references: drawn without end.
    {"RootHoldsItself", rootWith(R"("VisibleDockables":[{"$ref":"1"}])"), "holds itself"},
    {"DockHoldsItsParent",
     rootWith(R"("VisibleDockables":[{"$id":"2","$type":"Vexlane.App.Docks.Layout.)"
              R"(DocksProportionalDock","VisibleDockables":[{"$ref":"1"}]}])"),
     "holds itself"},
    {"DockHoldsTheListThatHoldsIt",
     rootWith(R"("VisibleDockables":{"$id":"2","$values":[{"$id":"3","$type":"Vexlane.App.)"
              R"(Docks.Layout.DocksProportionalDock","VisibleDockables":{"$ref":"2"}}]})"),
     "holds itself"},
    {"HiddenListHoldsTheRoot", rootWith(R"("HiddenDockables":[{"$ref":"1"}])"), "holds itself"},
    {"WindowShowsTheRoot",
     rootWith(R"("Windows":[{"$id":"2","$type":"Vexlane.App.Docks.Layout.DocksDockWindow",)"
              R"("Layout":{"$ref":"1"}}])"),
     "holds itself"},
};

// Makes every row of kRefused a test of its own, so one failing row does not hide the others.
class DockLayoutJsonRefused : public testing::TestWithParam<Refused> {};

TEST_P(DockLayoutJsonRefused, GivesNoLayout)
{
    const Refused& c = GetParam();
    // The exception is caught by hand because its message is checked as well as its type. Reaching
    // FAIL means that read returned, and a null layout counts as a failure here just like a real
    // one.
    try {
        DockLayoutJson::read(c.json);
        FAIL() << "read: " << c.json.constData();
    } catch (const JsonException& e) {
        // Only a fragment has to match, so the position and the rest of the wording may change
        // freely.
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.problem)))
            << e.message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DockLayoutJsonRefused, testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DockLayoutJson, NullGivesNoLayout)
{
    // A bare null, with blanks around it, is valid text that holds no layout: the result is null
    // and nothing is thrown. A caller therefore has to test the pointer even after a successful
    // read.
    EXPECT_EQ(DockLayoutJson::read(" null "), nullptr);
}

TEST(DockLayoutJson, AcceptsWhatTheWriterNeverWrites)
{
    // A byte-order mark, "$type" before "$id", lists as plain arrays, unknown and removed
    // members, never-stored members, a computed flag, an undefined enumeration value, a
    // null id, and 64 levels of nesting.
    const QByteArray json =
        "\xEF\xBB\xBF"
        R"({"$type":"Vexlane.App.Docks.Layout.DocksRootDock","$id":"1",)"
        R"("proportion":0.5,"CanGoBack":true,"Context":{"a":[1]},"Factory":"f","Id":null,)"
        R"("VisibleDockables":[{"$type":"Vexlane.App.Docks.Panels.TasksPanel",)"
        R"("Table":{"x":1},"Model":"m","IsOpen":true,"IsActive":true,"Title":"T",)"
        R"("DockCapabilityOverrides":{"$id":"5","HasAnyOverride":true,"CanPin":null}},)"
        R"({"$type":"Vexlane.App.Docks.Layout.DocksProportionalDock","Orientation":7}],)"
        R"("Junk":)" +
        QByteArray(63, '[') + QByteArray(63, ']') + "}";
    // The root and the 63 arrays under "Junk" make exactly 64 levels, the deepest text accepted;
    // Depth65 above has one array more.
    const auto layout = DockLayoutJson::read(json);
    ASSERT_TRUE(layout && layout->root());
    RootDock* root = layout->root();
    // Member names are matched by case: "proportion" is an unknown member, so Proportion keeps its
    // initial NaN.
    EXPECT_TRUE(std::isnan(root->proportion()));
    // The null replaces the initial empty text, so the id ends up with no value at all.
    EXPECT_FALSE(root->id().has_value());
    ASSERT_EQ(root->visibleDockables()->size(), 2);
    auto* tasks = dynamic_cast<TasksPanel*>(root->visibleDockables()->at(0));
    ASSERT_TRUE(tasks);
    EXPECT_EQ(tasks->title(), QStringLiteral("T"));
    // The text gives values for these four members, yet they keep their initial state: they are
    // skipped, not refused.
    EXPECT_EQ(tasks->table(), nullptr);
    EXPECT_EQ(tasks->model(), nullptr);
    EXPECT_FALSE(tasks->isOpen());
    EXPECT_FALSE(tasks->isActive());
    ASSERT_TRUE(tasks->dockCapabilityOverrides());
    // The "HasAnyOverride":true in the text is ignored. The answer comes from the flags, and a
    // null "CanPin" overrides nothing.
    EXPECT_FALSE(tasks->dockCapabilityOverrides()->hasAnyOverride());
    auto* row = dynamic_cast<DocksProportionalDock*>(root->visibleDockables()->at(1));
    ASSERT_TRUE(row);
    // The number is kept as it stands, with no check against the enumeration's named values.
    EXPECT_EQ(row->orientation(), Orientation(7));
}

TEST(DockLayoutJson, ADockableShownTwiceIsNoCycle)
{
    // The same panel in two docks, and a window whose root holds a panel of the main root:
    // shared, not nested in itself.
    const auto layout = DockLayoutJson::read(rootWith(
        R"("VisibleDockables":[{"$id":"2","$type":"Vexlane.App.Docks.Layout.DocksToolDock",)"
        R"("VisibleDockables":[{"$id":"3","$type":"Vexlane.App.Docks.Panels.LogPanel"}]},)"
        R"({"$id":"4","$type":"Vexlane.App.Docks.Layout.DocksToolDock",)"
        R"("VisibleDockables":[{"$ref":"3"}]}],)"
        R"("Windows":[{"$id":"5","$type":"Vexlane.App.Docks.Layout.DocksDockWindow",)"
        R"("Layout":{"$id":"6","$type":"Vexlane.App.Docks.Layout.DocksRootDock",)"
        R"("VisibleDockables":[{"$ref":"2"}]}}])"));
    // What counts is that read did not throw. Objects 2 and 3 are each reached by two paths, but
    // neither lies inside itself. A check that refused every object met a second time would fail
    // here; only one still open further up the same path makes a cycle.
    ASSERT_TRUE(layout && layout->root());
    EXPECT_EQ(layout->root()->visibleDockables()->size(), 2);
}

TEST(DockLayoutJson, NullListEntryStaysANullEntry)
{
    const auto layout = DockLayoutJson::read(rootWith(
        R"("VisibleDockables":[null,{"$type":"Vexlane.App.Docks.Layout.DocksSplitter"}])"));
    ASSERT_TRUE(layout);
    DockableList* children = layout->root()->visibleDockables();
    ASSERT_EQ(children->size(), 2);
    EXPECT_EQ(children->at(0), nullptr);
    DocksFactory factory;
    // initLayout has to step over the null entry and still give the splitter behind it its owner.
    factory.initLayout(layout->root());
    EXPECT_EQ(children->at(1)->owner(), layout->root());
    const QByteArray text = DockLayoutJson::write(*layout->root());
    // The null keeps its place as the first entry, three levels deep at two blanks each, on a line
    // ended by "\r\n".
    EXPECT_TRUE(text.contains("\"$values\": [\r\n      null,"));
    const auto again = DockLayoutJson::read(text);
    ASSERT_TRUE(again);
    EXPECT_EQ(DockLayoutJson::write(*again->root()), text);
}

TEST(DockLayoutJson, ReadsNamedDoublesExactlyAsSpelt)
{
    const auto layout = DockLayoutJson::read(
        rootWith(R"("Proportion":"Infinity","MinWidth":"-Infinity","MaxWidth":"NaN",)"
                 R"("MinHeight":-0.0,"MaxHeight":1e-400)"));
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->root()->proportion(), test::kInf);
    EXPECT_EQ(layout->root()->minWidth(), -test::kInf);
    // MaxWidth starts as NaN anyway; this line adds that the reader takes the word without an
    // error.
    EXPECT_TRUE(std::isnan(layout->root()->maxWidth()));
    // -0.0 equals 0.0 in a comparison, so only the sign bit shows that the minus was kept.
    EXPECT_TRUE(std::signbit(layout->root()->minHeight()));
    // 1e-400 is smaller than the smallest double above zero. It is read as zero and not refused.
    EXPECT_EQ(layout->root()->maxHeight(), 0.0);
}

} // namespace
} // namespace vexlane
