#include "velk6/documents/headertext.h"

#include <QStringList>
#include <gtest/gtest.h>

using documents::DocumentSettings;
using documents::headerText;
using documents::readHeaderText;

namespace {

DocumentSettings sample()
{
    DocumentSettings s;
    s.flags[1] = s.flags[21] = s.flags[23] = true;
    for (int k = 6; k <= 65; ++k)
        if (DocumentSettings::isDocumentText(k))
            s.texts[k] = QStringLiteral("文本%1").arg(k);
    s.texts[8] = QStringLiteral("A") + QChar(4) + QStringLiteral("管理员");
    return s;
}

} // namespace

TEST(HeaderText, WritesTheFieldsInOrderAndReadsThemBack)
{
    const DocumentSettings s = sample();
    const QString h = headerText(s, 5);
    EXPECT_TRUE(h.startsWith(QStringLiteral("10000000000000000000101")));
    EXPECT_EQ(h.count(QChar(0)), 42);
    // texts 6 to 14, two empty fields, 22 to 31, 45 to 65
    const QStringList fields = h.mid(23).split(QChar(0));
    EXPECT_EQ(fields[0], QStringLiteral("文本6"));
    EXPECT_EQ(fields[9], QString());
    EXPECT_EQ(fields[10], QString());
    EXPECT_EQ(fields[11], QStringLiteral("文本22"));
    EXPECT_EQ(fields[41], QStringLiteral("文本65"));

    DocumentSettings back;
    back.texts[27] = QStringLiteral("在用的权限");
    readHeaderText(h, 5, back);
    EXPECT_EQ(back.flags, s.flags);
    for (int k = 6; k <= 65; ++k) {
        if (k >= 27 && k <= 31)
            continue;
        if (DocumentSettings::isDocumentText(k)) {
            EXPECT_EQ(back.texts[k], s.texts[k]) << k;
        }
    }
    EXPECT_EQ(back.texts[27], QStringLiteral("在用的权限"));   // written, never read back
}

TEST(HeaderText, EarlyVersionsHaveNoFieldForText6)
{
    DocumentSettings s = sample();
    const QString h = headerText(s, 2);
    EXPECT_EQ(h.count(QChar(0)), 41);
    DocumentSettings back;
    back.texts[6] = QStringLiteral("旧值");
    readHeaderText(h, 2, back);
    EXPECT_EQ(back.texts[6], QString());
    EXPECT_EQ(back.texts[7], s.texts[7]);
    EXPECT_EQ(back.texts[65], s.texts[65]);
}

TEST(HeaderText, ReadingRules)
{
    // No Chr(4) in the administrator table: dropped. "，" in text 45 becomes
    // "," and stays in the others.
    DocumentSettings s = sample();
    s.texts[8] = QStringLiteral("没有分隔符");
    s.texts[45] = QStringLiteral("a，b");
    s.texts[46] = QStringLiteral("c，d");
    DocumentSettings back;
    readHeaderText(headerText(s, 5), 5, back);
    EXPECT_EQ(back.texts[8], QString());
    EXPECT_EQ(back.texts[45], QStringLiteral("a,b"));
    EXPECT_EQ(back.texts[46], QStringLiteral("c，d"));

    // A header that ends early: the field without its NUL and all after it
    // keep the values in effect.
    const QString full = headerText(sample(), 5);
    const QString cut = full.left(full.indexOf(QStringLiteral("文本23")) + 3);
    DocumentSettings kept;
    kept.texts[23] = QStringLiteral("留着");
    kept.texts[60] = QStringLiteral("也留着");
    readHeaderText(cut, 5, kept);
    EXPECT_EQ(kept.texts[22], QStringLiteral("文本22"));
    EXPECT_EQ(kept.texts[23], QStringLiteral("留着"));
    EXPECT_EQ(kept.texts[60], QStringLiteral("也留着"));
}
