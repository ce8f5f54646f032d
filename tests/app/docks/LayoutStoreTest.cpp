// The layout store: the file's place, saving, loading and forgetting it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "DockTestSupport.h"
#include "app/AppPaths.h"
#include "app/docks/layout/DockLayoutJson.h"
#include "app/docks/layout/DocksFactory.h"
#include "app/docks/layout/LayoutStore.h"
#include "base/Error.h"

namespace vexlane {
namespace {

// Runs the layout store against a real file inside a temporary directory. Each test first points
// the shared data folder at a path in that directory, so the store and its static file path both
// resolve there, and clears it again afterwards. Layouts come from the factory or from golden
// files, and the checks compare the raw bytes on disk, so a failed save or load can be seen to
// leave the file alone.
class LayoutStoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Only named here, not created. The store's folder is this path with ".Docks" added, a
        // sibling that does not exist until a save or writeFile makes it.
        AppPaths::setDataFolder(m_dir.path() + u"/Vexlane.App");
    }
    void TearDown() override { AppPaths::setDataFolder({}); }

    QString folder() const { return m_dir.path() + u"/Vexlane.App.Docks"; }
    void writeFile(const QByteArray& bytes) const
    {
        // Opening a file for writing does not create its folder, so the folder has to be there
        // first.
        QDir().mkpath(folder());
        QFile file(LayoutStore::filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir m_dir;
    LayoutStore m_store;
    DocksFactory m_factory;
};

TEST_F(LayoutStoreTest, FileSitsInTheWorkspaceFolderBesideTheDataFolder)
{
    EXPECT_EQ(LayoutStore::filePath(), folder() + u"/layout.json");
}

TEST_F(LayoutStoreTest, SaveLoadForget)
{
    // Loading with nothing saved gives null and must not create the folder as a side effect.
    EXPECT_EQ(m_store.load(), nullptr);
    EXPECT_FALSE(QDir(folder()).exists());

    const auto layout = m_factory.createLayout();
    m_factory.initLayout(layout->root());
    m_store.save(*layout->root());
    QFile file(LayoutStore::filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    EXPECT_EQ(bytes, DockLayoutJson::write(*layout->root()));
    EXPECT_TRUE(bytes.startsWith("{\r\n")); // no byte-order mark

    const auto loaded = m_store.load();
    ASSERT_TRUE(loaded && loaded->root());
    // The loaded tree is compared by writing it again: equal bytes mean that nothing the writer
    // puts out was lost or reordered on the way.
    EXPECT_EQ(DockLayoutJson::write(*loaded->root()), bytes);

    m_store.forget();
    EXPECT_FALSE(QFile::exists(LayoutStore::filePath()));
    EXPECT_EQ(m_store.load(), nullptr);
    // Forgetting twice is allowed: the file is already gone here.
    EXPECT_NO_THROW(m_store.forget());
}

TEST_F(LayoutStoreTest, UnusableFilesLoadAsNone)
{
    const QByteArray golden = test::goldenLayout("default-layout.json");
    // The last one's root holds itself: read, it would be drawn inside itself for ever.
    const QByteArray files[] = {
        golden.left(golden.size() / 2),
        "not json",
        "null",
        "",
        golden.left(golden.size() - 1),
        R"({"$id":"1","$type":"Vexlane.App.Docks.Layout.DocksRootDock",)"
        R"("VisibleDockables":[{"$ref":"1"}]})",
    };
    for (const QByteArray& bytes : files) {
        SCOPED_TRACE(bytes.left(20).toStdString());
        writeFile(bytes);
        EXPECT_EQ(m_store.load(), nullptr);
        QFile file(LayoutStore::filePath()); // left as it was until the next save
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), bytes);
    }
}

TEST_F(LayoutStoreTest, FailedSaveKeepsThePreviousFile)
{
    const QByteArray previous = test::goldenLayout("rich-layout.json");
    writeFile(previous);
    DockLayout layout;
    RootDock* root = m_factory.createRootDock(layout);
    DockBase* outer = root;
    // Each pass hangs a new dock in the list of the last one and steps into it, giving a chain of
    // 22 docks below the root.
    for (int i = 0; i < 22; ++i) { // nests beyond 64 levels
        DockBase* inner = m_factory.createProportionalDock(layout);
        outer->setVisibleDockables(m_factory.createList(layout, {inner}));
        outer = inner;
    }
    EXPECT_THROW(m_store.save(*root), JsonException);
    QFile file(LayoutStore::filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The exception alone is not enough: the old bytes must survive, so a save may not cut the
    // file short before the layout has been written out successfully.
    EXPECT_EQ(file.readAll(), previous);
}

TEST_F(LayoutStoreTest, SaveReportsAFolderItCannotMake)
{
    // Opening for writing creates an empty file under the folder's name, so no folder can be made
    // there.
    QFile blocker(folder()); // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto layout = m_factory.createLayout();
    EXPECT_THROW(m_store.save(*layout->root()), IOException);
}

} // namespace
} // namespace vexlane
