/*
 * Keeps the one look the splits share: each setter stores its value here and then pushes it to the
 * views, so a split added later can be given the same through applyLook. Heights are held in
 * pixels and turned to and from twips only at the public calls. The grid's m_syncing is raised
 * while code resizes rows, which is how onRowResized tells those changes from the user's. A
 * dragged row border takes two calls: onRowResized notes the height and rowDragEnded applies it.
 */
#include "velk6/tablewindow/recordgridlook.h"
#include "velk6/tablewindow/recordgrid.h"

#include "platform/winui/twips.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <utility>
#include <QLabel>

namespace tablewindow {

RecordGridLook::RecordGridLook(RecordGrid& grid)
    : m_grid(grid), m_font(grid.font()), m_headFont(grid.font()), m_fore(grid.palette().color(QPalette::Text)),
      m_back(grid.palette().color(QPalette::Base))
{
}

void RecordGridLook::setMarqueeStyle(int style)
{
    m_marqueeStyle = style;
    for (int i = 0; i < m_grid.splitCount(); ++i)
        m_grid.split(i)->viewport()->update();
}

void RecordGridLook::applyLook(GridView* v)
{
    m_grid.m_syncing = true;
    v->setFont(shownGridFont());
    v->horizontalHeader()->setFont(shownHeadFont());
    QPalette p = v->palette();
    p.setColor(QPalette::Text, m_fore);
    p.setColor(QPalette::Base, m_back);
    v->setPalette(p);
    // Lets a row go down to the single pixel setRowHeight allows; the style's own minimum may be
    // larger.
    v->verticalHeader()->setMinimumSectionSize(1);
    setRowsHeight(v, m_rowHeightPx);
    m_grid.m_syncing = false;
}

void RecordGridLook::applyLookToAll()
{
    for (int i = 0; i < m_grid.splitCount(); ++i)
        applyLook(m_grid.split(i));
}

int RecordGridLook::rowHeight() const { return m_rowHeightPx * winui::twipsPerPixel; }

void RecordGridLook::setRowHeight(int twips)
{
    // Rounded to whole pixels, so rowHeight may give back a slightly different number of twips
    // than was set.
    setRowsHeight(std::max(1, int(std::lround(double(twips) / winui::twipsPerPixel))));
}

void RecordGridLook::setRowsHeight(int px)
{
    m_rowHeightPx = px;
    m_grid.m_syncing = true;
    for (int i = 0; i < m_grid.splitCount(); ++i)
        setRowsHeight(m_grid.split(i), px);
    m_grid.m_syncing = false;
}

void RecordGridLook::setRowsHeight(GridView* v, int px)
{
    // Resizing every row of a large table costs a signal a row: only when
    // the height changes.
    if (v->verticalHeader()->defaultSectionSize() != px)
        v->verticalHeader()->setDefaultSectionSize(px);
}

void RecordGridLook::onRowResized(int oldSize, int newSize)
{
    if (m_grid.m_syncing || oldSize == newSize)
        return;
    // With the button still down the height is only noted, the last one winning; rowDragEnded does
    // the rest.
    if (QGuiApplication::mouseButtons() & Qt::LeftButton) {
        m_draggedRowHeight = newSize;
        return;
    }
    m_draggedRowHeight = 0;
    setRowsHeight(newSize);
    int cancel = 0;
    emit m_grid.RowResize(&cancel);
}

void RecordGridLook::rowDragEnded()
{
    // Taken and zeroed in one step, so a release without a drag, or a second one, finds 0 and
    // reports nothing.
    const int px = std::exchange(m_draggedRowHeight, 0);
    if (px <= 0)
        return;
    setRowsHeight(px);
    int cancel = 0;
    emit m_grid.RowResize(&cancel);
}

void RecordGridLook::setGridFont(const QFont& font, bool rowsFollow)
{
    m_font = font;
    // Must come before applyLookToAll, which hands this height to the views: a font 15 px high
    // gives rows of 19.
    if (rowsFollow)
        m_rowHeightPx = QFontMetrics(font).height() + 4;
    applyLookToAll();
}

void RecordGridLook::setHeadLines(int lines)
{
    m_headLines = std::max(1, lines);
    // Two lines of a 15 px font give 2 * 15 + 6 = 36 px.
    const int height = m_headLines * QFontMetrics(m_headFont).height() + 6;
    for (int i = 0; i < m_grid.splitCount(); ++i)
        m_grid.split(i)->horizontalHeader()->setFixedHeight(height);
}

void RecordGridLook::setHeadFont(const QFont& font)
{
    m_headFont = font;
    for (int i = 0; i < m_grid.splitCount(); ++i)
        m_grid.split(i)->horizontalHeader()->setFont(shownHeadFont());
}

void RecordGridLook::setForeColor(const QColor& c)
{
    m_fore = c;
    applyLookToAll();
}

void RecordGridLook::setBackColor(const QColor& c)
{
    m_back = c;
    applyLookToAll();
}

QString RecordGridLook::caption() const { return m_caption->text(); }

void RecordGridLook::setCaption(const QString& caption)
{
    m_caption->setText(caption);
    m_caption->setFont(m_headFont);
}

} // namespace tablewindow
