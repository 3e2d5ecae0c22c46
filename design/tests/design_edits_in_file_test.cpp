// The design view working on real files: a default typed into the design
// grid reaches the file (our reader and mdb-prop see it) and shows when the
// design view opens again; dropping a table through the table list's menu
// removes it from the list and from the file; every table of every fixture
// gets a design view.
#include "browser/tests/main_window_fixture.h"
#include "design/design_view.h"
#include "jet/database.h"
#include "jet/structure_check.h"

#include <QAction>
#include <QProcess>

using namespace morvik;
using namespace morvik::testing;

namespace {

QString mdbtools(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The column's block in mdb-prop's listing of the table.
QString mdbPropBlock(const QString& file, const QString& table, const QString& column)
{
    const QString listing = mdbtools("mdb-prop", {file, table});
    const qsizetype start = listing.indexOf("name: " + column + "\n");
    if (start < 0)
        return {};
    const qsizetype end = listing.indexOf("\n\n", start);
    return listing.mid(start, end < 0 ? -1 : end - start);
}

jet::Value engineDefault(const QString& file, const char* table, const char* column)
{
    auto db = jet::Database::open(file.toStdString());
    return db->properties(*db->catalog().findTable(table)).column(column).value("DefaultValue");
}

QByteArray bytesOf(const QString& file)
{
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    return f.readAll();
}

void expectStructureSound(const QString& file)
{
    auto db = jet::Database::open(file.toStdString());
    EXPECT_NO_THROW(jet::checkStructure(*db)) << file.toStdString();
}

class DesignEditsInFile : public MainWindowFixture {
protected:
    QString cell(int row, int column)
    {
        return column == 0 ? grid().ListItems().item(row).Text() : grid().ListItems().item(row).SubItems(column);
    }

    // Types a default over the design grid's default column and leaves the
    // cell by clicking another row, which saves it.
    void typeDefault(int row, const QString& text)
    {
        clickCell(row - 1, 3);
        ASSERT_TRUE(window->Text1->isVisible());
        window->Text1->selectAll();
        window->Text1->insert(text);  // as typed, Chinese included (an input method inserts it whole)
        clickCell(row == 1 ? 1 : 0, 0);
    }
};

}  // namespace

TEST_F(DesignEditsInFile, ADefaultTypedInTheDesignGridReachesTheFile)
{
    MORVIK_NEEDS_FIXTURES();
    openCopy("testV2000.mdb");
    selectTable("Table1");
    window->editab->trigger();
    ASSERT_EQ(cell(5, 0), "E");
    ASSERT_EQ(cell(5, 3), "0");

    typeDefault(5, "123");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(engineDefault(file, "Table1", "E"), jet::Value(std::string("123")));
    EXPECT_TRUE(mdbPropBlock(file, "Table1", "E").contains("DefaultValue: 123"))
        << mdbPropBlock(file, "Table1", "E").toStdString();
    expectStructureSound(file);

    // A text default is typed with its quotes and kept as typed.
    typeDefault(1, "\"北京\"");
    EXPECT_EQ(engineDefault(file, "Table1", "A"), jet::Value(std::string("\"北京\"")));

    window->editab->trigger();
    EXPECT_EQ(cell(5, 3), "123");
    EXPECT_EQ(cell(1, 3), "\"北京\"");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// A design change writes the catalog, whose name index holds text keys in
// the file's sort order: the legacy General of 2007, the newer one of 2010 on.
TEST_F(DesignEditsInFile, ADefaultTypedInTheDesignGridOfAnAccdbFile)
{
    MORVIK_NEEDS_FIXTURES();
    const struct {
        const char* fixture;
        const char* table;
        int row;
        const char* column;
    } cases[] = {
        {"accdb/indexTestV2007.accdb", "Table1", 5, "otherfk3"},
        {"accdb/indexTestV2010.accdb", "Table1", 5, "otherfk3"},
        {"accdb/extDateTestV2019.accdb", "Table1", 1, "ID"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        messages.clear();
        openCopy(c.fixture);
        selectTable(c.table);
        window->editab->trigger();
        ASSERT_EQ(cell(c.row, 0), c.column);
        typeDefault(c.row, "42");
        expectStructureSound(file);
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        EXPECT_EQ(engineDefault(file, c.table, c.column), jet::Value(std::string("42")));
        EXPECT_TRUE(mdbPropBlock(file, c.table, c.column).contains("DefaultValue: 42"))
            << mdbPropBlock(file, c.table, c.column).toStdString();
        window->editab->trigger();
        EXPECT_EQ(cell(c.row, 3), "42");
    }
}

TEST_F(DesignEditsInFile, ADefaultTheColumnCannotHoldIsRefusedAndNothingChanges)
{
    MORVIK_NEEDS_FIXTURES();
    openCopy("testV2000.mdb");
    selectTable("Table1");
    window->editab->trigger();
    const QByteArray before = bytesOf(file);
    typeDefault(5, "'many'");  // E is a Long Integer
    EXPECT_EQ(messages, QStringList{QStringLiteral("数据保存错误！")});
    EXPECT_EQ(bytesOf(file), before);
}

TEST_F(DesignEditsInFile, DroppingATableRemovesItFromTheListAndTheFile)
{
    MORVIK_NEEDS_FIXTURES();
    const struct {
        const char* fixture;
        const char* dropped;
        const char* kept;  // still opens and browses, with this many records
        int keptRecords;
    } cases[] = {
        {"testV2000.mdb", "Table2", "Table1", 2},
        {"accdb/test2V2007.accdb", "MSP_PROJECTS", "MSysCompactError", 1},
        {"accdb/extDateTestV2019.accdb", "Table1", nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        messages.clear();
        openCopy(c.fixture);
        selectTable(c.dropped);
        window->deltab->trigger();
        const QStringList tables = mdbtools("mdb-tables", {"-1", file}).split('\n', Qt::SkipEmptyParts);
        expectStructureSound(file);
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        EXPECT_TRUE(window->List1->findItems(c.dropped, Qt::MatchExactly).isEmpty());
        EXPECT_EQ(window->List1->currentRow(), -1);
        EXPECT_FALSE(tables.contains(c.dropped)) << tables.join(',').toStdString();
        if (!c.kept)
            continue;
        EXPECT_TRUE(tables.contains(c.kept));
        selectTable(c.kept);
        EXPECT_EQ(grid().ListItems().Count(), c.keptRecords);
    }
}

TEST_F(DesignEditsInFile, ATableInARelationshipIsKeptWithAMessage)
{
    MORVIK_NEEDS_FIXTURES();
    openCopy("indexTestV2000.mdb");
    selectTable("Table2");
    const QByteArray before = bytesOf(file);
    window->deltab->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("删除表错误："))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("relationship")) << messages[0].toStdString();
    EXPECT_EQ(window->List1->findItems("Table2", Qt::MatchExactly).size(), 1);
    EXPECT_EQ(bytesOf(file), before);
}

TEST_F(DesignEditsInFile, EveryFixtureTableHasADesignView)
{
    MORVIK_NEEDS_FIXTURES();
    std::vector<std::string> fixtures = jet::testing::fixtureNames();
    ASSERT_FALSE(fixtures.empty());
    for (const std::string& name : jet::testing::accdbFixtureNames())
        fixtures.push_back(name);
    for (const std::string& fixture : fixtures) {
        openCopy(fixture.c_str());
        auto db = jet::Database::open(file.toStdString());
        for (const std::string& name : db->userTableNames()) {
            selectTable(QString::fromStdString(name));
            window->editab->trigger();
            const auto& columns = db->table(name).columns();
            ASSERT_EQ(grid().ListItems().Count(), int(columns.size())) << fixture << " " << name;
            for (size_t i = 0; i < columns.size(); ++i) {
                EXPECT_EQ(cell(int(i) + 1, 0).toStdString(), columns[i].name);
                EXPECT_FALSE(cell(int(i) + 1, 1).isEmpty());
            }
        }
        EXPECT_TRUE(messages.isEmpty()) << fixture << ": " << messages.join('|').toStdString();
    }
}
