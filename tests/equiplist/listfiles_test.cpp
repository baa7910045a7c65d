// The data files of equiplist byte for byte: name lists, gxdat.dat, the
// compartment tables, and the command line.
#include "equiplist/listfiles.h"

#include "fixture.h"
#include "platform/text/gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace equiplist;

namespace {

using EquiplistFiles = equiptest::Folder;
using equiptest::gbk;

} // namespace

// Writes each case as a file, loads it and compares the text, the mark and the bytes left on disk.
TEST_F(EquiplistFiles, NameListLoadsAsTheBoxShowsIt)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* text;
        bool modified;
    };
    // CR LF or a lone CR ends a line, a lone LF does not. Empty lines are dropped: one passes
    // silently, two set the mark. In "十\r\r\n\r甲" the first CR ends the name, then CR LF and CR
    // are two empty lines, so the list is marked. A line of blanks is a name. A lead byte without
    // its second byte becomes U+FFFD and does not swallow the CR after it.
    const Case cases[] = {
        {"two names, one blank line", gbk("一号线\r\n\r\n二号线\r\n"), "一号线\r\n二号线", false},
        {"two blank lines mark the list", gbk("一号线\r\n\r\n\r\n二号线\r\n"), "一号线\r\n二号线", true},
        {"last name without a line end", gbk("甲\r\n乙"), "甲\r\n乙", false},
        {"a lone CR ends a line", gbk("甲\r乙\r\n"), "甲\r\n乙", false},
        {"a lone LF stays in the name", gbk("甲\n乙\r\n"), "甲\n乙", false},
        {"blanks belong to the name", gbk("  甲 \r\n   \r\n"), "  甲 \r\n   ", false},
        {"one CR LF only", QByteArray("\r\n"), "", false},
        {"a name ending in a lone LF before its line end", gbk("甲乙丙丁戊\n\r\n己\r\n\r\n"), "甲乙丙丁戊\n\r\n己", false},
        {"blank lines far into the file", gbk("一二三四五六七八九十\r\r\n\r甲"), "一二三四五六七八九十\r\n甲", true},
        {"a lead byte cut off by the line end", QByteArray("\xd2\r\n\r\n\r\n\xd2\xbb"), "\xef\xbf\xbd\r\n一", true},
    };
    for (const Case& c : cases) {
        write(QStringLiteral("l.dat"), c.bytes);
        const NameListLoad got = loadNameList(path(QStringLiteral("l.dat")));
        EXPECT_EQ(got.text, QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(got.modified, c.modified) << c.name;
        // A set mark means that the text shown differs from the file. The file itself must not be
        // rewritten until the list is saved.
        EXPECT_EQ(read(QStringLiteral("l.dat")), c.bytes) << c.name << ": loading leaves the file as it was";
    }
}

// The first names of a list, taken from its file's bytes without decoding
// the rest, are those of its whole text.
TEST(EquiplistFirstNames, FromTheBytesAsFromTheText)
{
    // The expected first two names, or nothing when the list holds no more than two. With "甲" and
    // "乙" alone there is nothing left to cut off, so no shortened text is returned.
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<const char*> first2;
    };
    const Case cases[] = {
        {"more names than asked", gbk("甲\r\n乙\r\n丙\r\n"), "甲\r\n乙"},
        {"blank lines are no names", gbk("\r\n甲\r\n\r\n\r\n乙\r丙"), "甲\r\n乙"},
        {"a lone LF stays in its name", gbk("甲\n乙\r\n丙\r\n丁"), "甲\n乙\r\n丙"},
        {"a cut character", QByteArray("\xd2\r\n\xd2\xbb\r\nx"), "\xef\xbf\xbd\r\n一"},
        {"no more names than asked", gbk("甲\r\n乙\r\n\r\n"), std::nullopt},
        {"fewer", gbk("甲"), std::nullopt},
        {"none", QByteArray(), std::nullopt},
    };
    for (const Case& c : cases) {
        // Decodes the expected text while keeping the empty optional apart from an empty string.
        const std::optional<QString> want = c.first2 ? std::optional<QString>(QString::fromUtf8(*c.first2)) : std::nullopt;
        // Checked twice, on the raw bytes and on the decoded text, because both overloads must
        // find the same names. The cut character shows that the short way also decodes damaged
        // bytes alike.
        EXPECT_EQ(firstNames(c.bytes, 2), want) << c.name;
        EXPECT_EQ(firstNames(nameListText(c.bytes), 2), want) << c.name;
    }
}

TEST_F(EquiplistFiles, NameListMissingFileIsCreatedEmptyAndSavesEndWithCrLf)
{
    // The file does not exist yet. Loading makes it, returns no names and does not count this as a
    // change.
    const NameListLoad got = loadNameList(path(QStringLiteral("name.dat")));
    EXPECT_TRUE(got.text.isEmpty());
    EXPECT_FALSE(got.modified);
    EXPECT_EQ(read(QStringLiteral("name.dat")), QByteArray());

    ASSERT_TRUE(saveNameList(path(QStringLiteral("name.dat")), QString()));
    // A line end is written after the text even when the text is empty, so a saved empty list is
    // two bytes long, not zero.
    EXPECT_EQ(read(QStringLiteral("name.dat")), QByteArray("\r\n"));
    ASSERT_TRUE(saveNameList(path(QStringLiteral("name.dat")), QStringLiteral("张三\r\n李四\r\n")));
    // The text already ends in CR LF and gets another, which leaves one empty line at the end of
    // the file.
    EXPECT_EQ(read(QStringLiteral("name.dat")), gbk("张三\r\n李四\r\n\r\n"));
    const NameListLoad again = loadNameList(path(QStringLiteral("name.dat")));
    EXPECT_EQ(again.text, QStringLiteral("张三\r\n李四"));
    // That single empty line is dropped on loading without setting the mark, so a list just saved
    // does not come back as modified.
    EXPECT_FALSE(again.modified);
}

TEST_F(EquiplistFiles, NameListSaveThatCannotWriteKeepsTheOldFileAndSaysWhy)
{
    // A read-only folder (for a user other than root) and a folder in the
    // file's place both refuse the new file; the old content stays.
    write(QStringLiteral("oil0.dat"), gbk("原油\r\n"));
    // Mode 0500 still lets the folder be read and entered but refuses new entries. A save that
    // first writes a new file fails here before it touches the old one.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0500), 0);
    QString error;
    // The result is kept and checked later, so that the folder is writable again before a failing
    // check could end the test.
    const bool saved = saveNameList(path(QStringLiteral("oil0.dat")), QStringLiteral("新的"), &error);
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
    // Root is not held back by the mode bits, so the save may succeed there and a failure is
    // required of other users alone.
    if (::geteuid() != 0) {
        EXPECT_FALSE(saved);
        EXPECT_FALSE(error.isEmpty());
    }
    if (!saved) {
        EXPECT_EQ(read(QStringLiteral("oil0.dat")), gbk("原油\r\n"));
    }

    // The folder x inside keeps sqr.dat from being empty, so a rename over it cannot replace it as
    // it might an empty folder.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("sqr.dat/x"))));
    // Emptied first, or the message of the earlier save could satisfy the check below.
    error.clear();
    EXPECT_FALSE(saveNameList(path(QStringLiteral("sqr.dat")), QStringLiteral("货主"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("sqr.dat/x"))).isDir());
}

TEST(EquiplistNameLists, FilesLimitsAndCaptions)
{
    // The name starts with a slash because it is appended directly to the folder path.
    EXPECT_EQ(nameListFile(0), QStringLiteral("/pipeline0.dat"));
    // The digit is the list number modulo five: 9 gives flowmeter4, 12 gives ship2 and 19 gives
    // oil4.
    EXPECT_EQ(nameListFile(9), QStringLiteral("/flowmeter4.dat"));
    EXPECT_EQ(nameListFile(12), QStringLiteral("/ship2.dat"));
    EXPECT_EQ(nameListFile(19), QStringLiteral("/oil4.dat"));
    EXPECT_EQ(nameListFile(23), QStringLiteral("/by.dat"));
    // Limits are in GBK bytes, two for a Chinese character: 10 bytes hold five of them, 20 bytes
    // ten.
    EXPECT_EQ(nameListByteLimit(0), 10);
    EXPECT_EQ(nameListByteLimit(15), 20);
    EXPECT_EQ(nameListByteLimit(20), 12);
    EXPECT_EQ(nameListByteLimit(21), 50);
    EXPECT_EQ(builtInCaption(3), QStringLiteral("A组管线名"));
    EXPECT_EQ(builtInCaption(12), QStringLiteral("汽油车船名"));
    EXPECT_EQ(builtInCaption(25), QStringLiteral("管线总长(米)"));
    EXPECT_EQ(builtInCaption(33), QStringLiteral("车船号"));
    // six Chinese characters: 12 bytes, within list 20, beyond lists 0-9
    EXPECT_EQ(text::gbkLength(QStringLiteral("一二三四五六")), 12);
}

TEST_F(EquiplistFiles, PipelinesSaveAndLoad)
{
    PipelineTable t;
    // The fifth column is shorter than the others on purpose. The name column has three rows, and
    // the missing insulation must be saved as empty fields.
    t.columns = {QStringList{QStringLiteral("一号线"), QStringLiteral("2#"), QStringLiteral("三")},
                 QStringList{QStringLiteral("100"), QStringLiteral("20.5"), QString()},
                 QStringList{QStringLiteral("0.3"), QStringLiteral("0.15"), QString()},
                 QStringList{QStringLiteral("汽油 "), QString(), QStringLiteral("原油")},
                 QStringList{QStringLiteral("保温")}};
    ASSERT_TRUE(savePipelines(path(QStringLiteral("gxdat.dat")), t));
    // Each row has five fields, and each field ends in \x01, the last one included. Empty fields
    // keep their separator, so row "2#" ends in three of them: one after 0.15 and one each for the
    // empty medium and insulation.
    EXPECT_EQ(read(QStringLiteral("gxdat.dat")), gbk("一号线\x01" "100\x01" "0.3\x01汽油 \x01保温\x01\r\n"
                                                     "2#\x01" "20.5\x01" "0.15\x01\x01\x01\r\n"
                                                     "三\x01\x01\x01原油\x01\x01\r\n"));
    const PipelineLoad back = loadPipelines(path(QStringLiteral("gxdat.dat")));
    EXPECT_EQ(back.table.columns[0], t.columns[0]);
    EXPECT_EQ(back.table.columns[3], t.columns[3]);
    // The short column comes back filled up to three rows, so that row numbers mean the same
    // pipeline in all five columns.
    EXPECT_EQ(back.table.columns[4], (QStringList{QStringLiteral("保温"), QString(), QString()}));
}

TEST_F(EquiplistFiles, PipelineLinesVelk6AppendedKeepTheirInsulation)
{
    // The first line ends its insulation with \x01. The next two leave that separator out and use
    // 有保温 and 无保温 instead. The last line has no separator at all.
    write(QStringLiteral("gxdat.dat"), gbk("甲线\x01" "1\x01" "2\x01柴油\x01保温\x01\r\n"
                                           "乙线\x01" "5\x01" "0.2\x01原油\x01有保温\r\n"
                                           "丙线\x01" "6\x01" "0.3\x01汽油\x01无保温\r\n"
                                           "只有名字\r\n"));
    const PipelineLoad got = loadPipelines(path(QStringLiteral("gxdat.dat")));
    // A line without a separator still takes a row, but its text is not accepted as a name and the
    // row stays empty.
    EXPECT_EQ(got.table.columns[0], (QStringList{QStringLiteral("甲线"), QStringLiteral("乙线"), QStringLiteral("丙线"), QString()}));
    // 有保温 is turned into 保温 and 无保温 into an empty field, the two values the first kind of line
    // uses.
    EXPECT_EQ(got.table.columns[4], (QStringList{QStringLiteral("保温"), QStringLiteral("保温"), QString(), QString()}));
    ASSERT_TRUE(savePipelines(path(QStringLiteral("gxdat.dat")), got.table));
    // Saving writes the converted value with its closing separator, so an appended line takes the
    // same form as the others.
    EXPECT_TRUE(read(QStringLiteral("gxdat.dat")).contains(gbk("乙线\x01" "5\x01" "0.2\x01原油\x01保温\x01\r\n")));
}

TEST_F(EquiplistFiles, CabinTablesListWriteAndRead)
{
    // The files are empty because the listing goes by file names and does not need a readable
    // table.
    write(QStringLiteral("鲁A12345_1号舱.cc.dat"), {});
    write(QStringLiteral("1号舱.cc.dat"), {});
    write(QStringLiteral("other.dat"), {});
    // Listed as the folder listing lists files: capitals before small
    // letters, hidden files, folders and links to nothing left out, a link
    // to a table listed under its own name.
    write(QStringLiteral("b_2.cc.dat"), {});
    write(QStringLiteral("B_2.cc.dat"), {});
    write(QStringLiteral(".3.cc.dat"), {});
    // The ending is matched with its case, so this file is not listed.
    write(QStringLiteral("4.CC.DAT"), {});
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("5.cc.dat")));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("nothing")), path(QStringLiteral("6.cc.dat"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("1号舱.cc.dat")), path(QStringLiteral("7.cc.dat"))));
    const auto names = listCabinTables(dir.path());
    QStringList stems;
    for (const CabinName& n : names)
        stems.append(cabinStem(n));
    // Joining vehicle and table again must give back the file name without its ending, with an
    // underscore just where there is a vehicle. 7 is the link and B_2 stands before b_2.
    EXPECT_EQ(stems, (QStringList{QStringLiteral("1号舱"), QStringLiteral("7"), QStringLiteral("B_2"), QStringLiteral("b_2"),
                                  QStringLiteral("鲁A12345_1号舱")}));
    // Stops here if the count is wrong, since names[4] below would read past the end.
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[0].vehicle, QString());
    EXPECT_EQ(names[0].table, QStringLiteral("1号舱"));
    // The underscore splits the name, so two files can hold a table called 1号舱, one with a vehicle
    // and one without.
    EXPECT_EQ(names[4].vehicle, QStringLiteral("鲁A12345"));
    EXPECT_EQ(names[4].table, QStringLiteral("1号舱"));

    CabinTable t;
    t.trims = {QStringLiteral("0"), QStringLiteral(".5"), QStringLiteral("1")};
    t.levels = {QStringLiteral("0.1"), QStringLiteral("0.2"), QStringLiteral("0.3"), QStringLiteral("0.4")};
    // Three trims by four levels need exactly 12 volumes, or the save would be refused.
    for (int k = 0; k < 12; ++k)
        t.volumes.append(QString::number(k + 1));
    ASSERT_TRUE(saveCabinTable(path(QStringLiteral("鲁A12345_1号舱.cc.dat")), t));
    const QByteArray bytes = read(QStringLiteral("鲁A12345_1号舱.cc.dat"));
    // One line for each value: 2 counts, 3 trims, 4 levels and 12 volumes make 21.
    EXPECT_EQ(bytes.count("\r\n"), 21);
    // Trims are saved as they were typed, ".5" included. The zero in front is added on loading, as
    // the check further down shows.
    EXPECT_TRUE(bytes.startsWith(" 3 \r\n 4 \r\n0\r\n.5\r\n1\r\n0.1\r\n"));
    const CabinLoad back = loadCabinTable(path(QStringLiteral("鲁A12345_1号舱.cc.dat")));
    EXPECT_TRUE(back.ok);
    EXPECT_EQ(back.table.trims, (QStringList{QStringLiteral("0"), QStringLiteral("0.5"), QStringLiteral("1")}));
    EXPECT_EQ(back.table.levels, t.levels);
    EXPECT_EQ(back.table.volumes, t.volumes);
}

TEST_F(EquiplistFiles, CabinTableEdgeCases)
{
    // A table that does not exist is created empty and loads empty.
    const CabinLoad created = loadCabinTable(path(QStringLiteral("新舱.cc.dat")));
    EXPECT_TRUE(created.table.trims.isEmpty());
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("新舱.cc.dat"))));

    // A save whose volume count is not T x L is refused; the file stays.
    write(QStringLiteral("a.cc.dat"), " 1 \r\n 1 \r\n0\r\n1\r\n5\r\n");
    // One trim and two levels call for two volumes, but there is one. Written like this, the
    // counts at the top of the file would promise more values than follow.
    CabinTable bad{{QStringLiteral("0")}, {QStringLiteral("1"), QStringLiteral("2")}, {QStringLiteral("5")}};
    QString error;
    EXPECT_FALSE(saveCabinTable(path(QStringLiteral("a.cc.dat")), bad, &error));
    // The message has to name the mismatch, so a refusal for some other reason does not pass.
    EXPECT_TRUE(error.contains(QStringLiteral("不符")));
    EXPECT_EQ(read(QStringLiteral("a.cc.dat")), QByteArray(" 1 \r\n 1 \r\n0\r\n1\r\n5\r\n"));

    // A damaged table loads as far as it reads and is left untouched.
    write(QStringLiteral("b.cc.dat"), " 2 \r\n 2 \r\n0\r\n1\r\n0.5\r\n");
    const CabinLoad part = loadCabinTable(path(QStringLiteral("b.cc.dat")));
    // The counts promise two trims, two levels and four volumes, but the file ends after the first
    // level. What was read is kept, and ok tells the caller that the table is incomplete.
    EXPECT_FALSE(part.ok);
    EXPECT_EQ(part.table.trims.size(), 2);
    EXPECT_EQ(part.table.levels, QStringList{QStringLiteral("0.5")});
    EXPECT_EQ(read(QStringLiteral("b.cc.dat")), QByteArray(" 2 \r\n 2 \r\n0\r\n1\r\n0.5\r\n"));
}

TEST(EquiplistMaintenanceArgs, FieldsAndDefaults)
{
    // An empty line, or one without a separator, gives no arguments at all rather than a set of
    // defaults.
    EXPECT_FALSE(parseMaintenanceArgs(QString()).has_value());
    EXPECT_FALSE(parseMaintenanceArgs(QStringLiteral("原油柴油")).has_value());

    // Seven fields, each ended by \x01: five captions, the tab and the list.
    const auto full = parseMaintenanceArgs(QStringLiteral("原油\x01柴油\x01汽油\x01" "A组\x01" "B组\x01" "2\x01" "3\x01"));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->groupCaptions[0], QStringLiteral("原油"));
    EXPECT_EQ(full->tabIndex, 2);
    // The last field is 3 but the list is 13. That equals 2 * 5 + 3, the fourth list of the five
    // that belong to tab 2.
    EXPECT_EQ(full->startList, 13);

    const auto shortLine = parseMaintenanceArgs(QStringLiteral("甲\x01乙\x01"));
    ASSERT_TRUE(shortLine);
    EXPECT_TRUE(shortLine->hasCaption[1]);
    // hasCaption tells a caption that was not given from one that was. The fields after it get
    // their defaults too: tab -1 for none and list 0.
    EXPECT_FALSE(shortLine->hasCaption[2]);
    EXPECT_EQ(shortLine->tabIndex, -1);
    EXPECT_EQ(shortLine->startList, 0);

    // Tab 9 is a readable number but there is no such tab, so it ends as -1 like a missing one.
    // The literals are split because the letters a to f would otherwise continue the hex escape.
    const auto badTab = parseMaintenanceArgs(QStringLiteral("a\x01" "b\x01" "c\x01" "d\x01" "e\x01" "9\x01" "0\x01"));
    ASSERT_TRUE(badTab);
    EXPECT_EQ(badTab->tabIndex, -1);

    // A tab or list beyond the range of a number names none.
    for (const QString& big : {QStringLiteral("1E999"), QString(320, u'9')}) {
        // Both texts are beyond the range of a double, one through its exponent and the other
        // through its 320 digits. The same value goes into the tab and the list field.
        const auto beyond = parseMaintenanceArgs(QStringLiteral("a\x01" "b\x01" "c\x01" "d\x01" "e\x01") + big
                                                 + QStringLiteral("\x01") + big + QStringLiteral("\x01"));
        ASSERT_TRUE(beyond);
        EXPECT_EQ(beyond->tabIndex, -1);
        // The list comes out negative, not 0, so a number out of range is not mistaken for the
        // first list, which a line without this field selects.
        EXPECT_LT(beyond->startList, 0);
    }
}
