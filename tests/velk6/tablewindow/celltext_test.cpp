// A grid cell lays out only the start of a long text: what it draws is the
// same, pixel for pixel, as the whole text drawn in that cell.
#include "velk6/tablewindow/recordgriddelegate.h"

#include "common/columnfit.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

namespace {

void ensureApp()
{
    static int argc = 1;
    static char name[] = "celltext_test";
    static char* argv[] = {name, nullptr};
    if (!qApp)
        new QApplication(argc, argv);
}

QImage drawCell(const QString& text, const QSize& size, Qt::Alignment alignment)
{
    QStyleOptionViewItem o;
    o.rect = QRect(QPoint(0, 0), size);
    o.text = text;
    o.features = QStyleOptionViewItem::HasDisplay;
    o.displayAlignment = alignment;
    o.textElideMode = Qt::ElideRight;
    o.font = QApplication::font();
    o.fontMetrics = QFontMetrics(o.font);
    o.palette = QApplication::palette();
    o.state = QStyle::State_Enabled;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &o, &p, nullptr);
    return image;
}

TEST(GridCellText, TheStartOfALongTextDrawsAsTheWholeText)
{
    ensureApp();
    const QString remark(100000, u'x');
    const QStringList texts {
        remark,
        QString(30000, u'i') + remark,                               // the narrowest letters
        QStringLiteral("备注：").repeated(20000),                   // wide characters
        QStringLiteral("0805  , . ; ").repeated(10000),              // blanks and points
        QString(2000, u'x') + QStringLiteral("\n第二行") + remark,   // a second line far on
        QStringLiteral("第一行\n第二行\n") + remark,                 // lines that decide the place in the cell
        QString(4097, u'a') + QChar(0xD83D) + QChar(0xDE00) + remark,   // a pair of surrogates at the cut
        QStringLiteral("短文字"),
    };
    const QList<QSize> cells {{80, 20}, {480, 20}, {480, 64}, {1500, 20}};
    const QList<Qt::Alignment> alignments {Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignVCenter,
                                           Qt::AlignHCenter | Qt::AlignVCenter};
    for (const QString& text : texts)
        for (const QSize& cell : cells)
            for (Qt::Alignment alignment : alignments) {
                const qsizetype n = tablewindow::RecordGridDelegate::shownChars(text, QRect(QPoint(0, 0), cell));
                ASSERT_GT(n, 0);
                const QString shown = text.left(text.at(n - 1).isHighSurrogate() ? n - 1 : n);
                EXPECT_TRUE(drawCell(shown, cell, alignment) == drawCell(text, cell, alignment))
                    << text.left(12).toStdString() << " (" << text.size() << " characters, " << n << " laid out) in "
                    << cell.width() << "x" << cell.height() << " aligned " << int(alignment);
            }
    // A long text of one line is cut near the width of its cell.
    EXPECT_LE(tablewindow::RecordGridDelegate::shownChars(remark, QRect(0, 0, 480, 20)), 500);
}

// The column fit measures a long text by its start, each text once, and
// stops at the widest a column is made: the width is still that of every
// caption and text measured whole (up to 4,096 characters), capped.
TEST(GridColumnFit, MeasuringLessGivesTheWidthOfEveryTextMeasured)
{
    ensureApp();
    const QFontMetrics heads(QApplication::font()), cells(QApplication::font());
    auto expected = [&](const QStringList& texts, int widest) {
        int w = heads.horizontalAdvance(QStringLiteral("备注")) + 16;
        for (const QString& t : texts) {
            const qsizetype n = t.size() > 4096 && t.at(4095).isHighSurrogate() ? 4095 : 4096;
            w = std::max(w, cells.horizontalAdvance(t.left(n)) + 10);
        }
        return std::min(w, widest);
    };
    const QString remark(100000, u'x');
    const QList<QStringList> columns {
        {remark, QStringLiteral("短")},                                     // wider than any column at once
        {QStringLiteral("柴油"), QStringLiteral("柴油"), QStringLiteral("柴油柴油")},   // a repeated text, then a wider one
        {QString(300, u'i'), QString(255, u'a') + QChar(0xD83D) + QChar(0xDE00) + QString(2000, u'i')},   // a pair at a cut
        {QStringLiteral("备注：").repeated(700), QString(), QStringLiteral("x")},   // wide characters past every cut
        {QString(), QString()},
    };
    for (const QStringList& texts : columns)
        for (int widest : {480, 5000, std::numeric_limits<int>::max()}) {
            QStandardItemModel model(int(texts.size()), 1);
            model.setHorizontalHeaderLabels({QStringLiteral("备注")});
            for (int r = 0; r < texts.size(); ++r)
                model.setData(model.index(r, 0), texts[r]);
            EXPECT_EQ(common::columnContentWidth(model, 0, int(texts.size()), heads, cells, 0, widest), expected(texts, widest))
                << texts.value(0).left(8).toStdString() << " (" << texts.value(0).size() << ") widest " << widest;
            // rows from the second on
            EXPECT_EQ(common::columnContentWidth(model, 0, 10, heads, cells, 1, widest), expected(texts.mid(1), widest))
                << texts.value(0).left(8).toStdString() << " from row 2, widest " << widest;
        }
}

} // namespace
