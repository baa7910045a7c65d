/*
 * Runs a modeless find and replace window over a list of script lines that it shares with its
 * caller. A button goes through Command1_Click and dispatch to search, replaceLine or replaceWord,
 * which move the list's current row and note the lines they touch in m_record. When no line is
 * left, completeRun selects the noted lines, reports the count and empties the record. In the
 * third direction the walk follows m_found, the rows taken from the list's selection when the
 * window is activated or a search starts. A timer drives the coloured background separately from
 * all this.
 */
#include "rptcraft/scripteditor/findwindow.h"
#include "platform/winui/widgets/windowend.h"
#include "common/showntext.h"

#include "common/msgbox.h"
#include "rptcraft/scripteditor/scriptlines.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>

namespace rptcraft {

namespace {

const QString kTitle = QStringLiteral("查找与替换");

QFont songti(double points)
{
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(points);
    return f;
}

QString token(int line)
{
    return QStringLiteral(" ,%1 ").arg(line);
}

} // namespace

FindWindow::FindWindow(ScriptLines& lines, std::function<void()> refresh,
                       std::function<void(const QString&, const QString&)> setLabels, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint),
      m_lines(lines), m_refresh(std::move(refresh)), m_setLabels(std::move(setLabels))
{
    setObjectName(QStringLiteral("Form_find"));
    setWindowTitle(kTitle);
    setModal(false);
    // The window deletes itself when closed, so it has to be created with new. It holds the lines
    // by reference, and they must outlive it.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(songti(10.5));
    const int lh = fontMetrics().lineSpacing();
    const int left = 8, boxWidth = 330, right = left + boxWidth + 14, buttonWidth = 132;

    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("Text0"));
    m_find->setToolTip(QStringLiteral("要查找的内容"));
    m_find->setGeometry(left, 1 + lh + 2, boxWidth, int(lh * 1.7));
    m_replace = new QLineEdit(this);
    m_replace->setObjectName(QStringLiteral("Text1"));
    m_replace->setToolTip(QStringLiteral("要替换的内容"));
    m_replace->setGeometry(left, 1 + 5 * lh + 2, boxWidth, int(lh * 1.7));
    m_shown = new QPlainTextEdit(this);
    m_shown->setObjectName(QStringLiteral("Text2"));
    m_shown->setGeometry(left, 1 + 9 * lh + 2, boxWidth, 7 * lh);

    const QFont small = songti(9);
    const char* options[3][2] = {{"向下(&D)", "从当前行开始向下查找、替换"},
                                 {"向上(&U)", "从当前行开始向上查找、替换"},
                                 {"选定范围内(&S)", "在选定的行中由上到下查找或替换"}};
    int y = 8;
    for (int i = 0; i < 3; ++i) {
        m_option[i] = new QRadioButton(QString::fromUtf8(options[i][0]), this);
        m_option[i]->setObjectName(QStringLiteral("Option1(%1)").arg(i));
        m_option[i]->setToolTip(QString::fromUtf8(options[i][1]));
        m_option[i]->setFont(small);
        m_option[i]->setGeometry(right, y, buttonWidth, 22);
        y += 22;
        // clicked is not emitted by setChecked, so code that switches the option itself must also
        // call optionClicked or do the same clearing.
        connect(m_option[i], &QRadioButton::clicked, this, [this, i] { optionClicked(i); });
    }
    m_option[0]->setChecked(true);
    m_case = new QCheckBox(QStringLiteral("区分大小写(&C)"), this);
    m_case->setObjectName(QStringLiteral("Check1"));
    m_case->setToolTip(QStringLiteral("字母区分大小写"));
    m_case->setFont(small);
    m_case->setGeometry(right, y, buttonWidth, 22);
    y += 30;
    // Found rows and recorded lines belong to the old way of comparing, so a change of case starts
    // a new run.
    connect(m_case, &QCheckBox::clicked, this, [this] {
        m_found.clear();
        m_record.clear();
    });
    // in the window's order from top to bottom: index, caption, tip
    const struct {
        int index;
        const char* caption;
        const char* tip;
    } buttons[] = {{1, "逐行查找(&F)", "按指定方向或在已选范围中继续查找下一行"},
                   {5, "全部查找(&A)", "按指定方向或在当前选定范围中全面查找"},
                   {3, "逐字替换(&W)", "在找到的内容中替换一个查找内容"},
                   {2, "逐行替换(&R)", "按指定方向或在已选范围中逐行查找并替换"},
                   {4, "全部替换(&L)", "按指定方向或在当前选定范围中替换全部查找内容"},
                   {0, "关闭", nullptr}};
    for (const auto& b : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(b.caption), this);
        button->setObjectName(QStringLiteral("Command1(%1)").arg(b.index));
        if (b.tip)
            button->setToolTip(QString::fromUtf8(b.tip));
        button->setFont(small);
        button->setGeometry(right, y, buttonWidth, 28);
        y += 32;
        // Stored by command index, not by position on screen: m_button[1] is the find button and
        // m_button[0] closes the window.
        m_button[b.index] = button;
        const int index = b.index;
        connect(button, &QPushButton::clicked, this, [this, index] { Command1_Click(index); });
    }
    setDefault(m_button[1]);
    // The tip announces that the highlighted part will be replaced, which no longer holds once the
    // search text changes.
    connect(m_find, &QLineEdit::textChanged, this, [this] { m_shown->setToolTip(QString()); });
    // The result box starts at 9 * lh + 3 and is 7 * lh high, so it ends at 16 * lh + 3; the
    // larger of the two columns sets the height.
    setFixedSize(right + buttonWidth + 10, std::max(y + 4, 1 + 16 * lh + 8));

    m_timer = new QTimer(this);
    m_timer->setInterval(200);
    connect(m_timer, &QTimer::timeout, this, [this] { tick(); });
    m_timer->start();
    tick();
    m_find->setFocus();
}

FindWindow::~FindWindow()
{
    winui::endWindowConnections(this);
}

int FindWindow::direction() const
{
    // 0 is down, 1 is up, 2 is within the selected rows. search and completeRun use these values
    // directly.
    return m_option[2]->isChecked() ? 2 : m_option[1]->isChecked() ? 1 : 0;
}

void FindWindow::setDirection(int option)
{
    m_option[option]->setChecked(true);
    optionClicked(option);
}

Qt::CaseSensitivity FindWindow::cs() const
{
    return m_case->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

bool FindWindow::matches(const QString& line) const
{
    // Qt finds an empty text in every string, so with an empty search text each non-empty line
    // matches; empty lines never do.
    return !line.isEmpty() && line.contains(m_find->text(), cs());
}

qsizetype FindWindow::position(const QString& in, qsizetype from) const
{
    return in.indexOf(m_find->text(), from, cs());
}

bool FindWindow::recorded(int line) const
{
    return m_record.contains(token(line));
}

void FindWindow::addToken(int line, bool always)
{
    if (always || !recorded(line))
        m_record += token(line);
}

int FindWindow::tokenCount() const
{
    return int(m_record.count(QStringLiteral(" ,")));
}

void FindWindow::setDefault(QPushButton* b)
{
    for (QPushButton* other : m_button)
        if (other)
            other->setDefault(other == b);
}

// ---- the commands --------------------------------------------------------------

void FindWindow::Command1_Click(int index)
{
    if (m_running)
        return;
    // A command can open a message box, whose event loop lets other events in. The flag keeps a
    // second command from starting and keeps event() from rebuilding the range while this one
    // runs.
    m_running = true;
    for (QPushButton* b : m_button)
        b->setEnabled(false);
    m_lines.suppressListClick = true;
    if (index >= 0 && index <= 5)
        setDefault(m_button[index]);
    dispatch(index);
    // The refresh comes before the list click suppression ends, so clicks that it may cause in the
    // list are still covered.
    m_refresh();
    m_lines.suppressListClick = false;
    m_running = false;
    for (QPushButton* b : m_button)
        b->setEnabled(true);
    // Closing comes last, when the shared flag and the buttons are back in their normal state.
    if (index == 0)
        close();
}

void FindWindow::dispatch(int index)
{
    // Codes above 100 have no button. 105 is find all; 102, 103 and 304 are the searches that
    // follow a line, a word and a replace-all step; 204 is one step of replace all.
    switch (index) {
    case 1:
    case 102:
    case 103:
    case 105:
    case 304:
        search(index);
        break;
    case 5:
        search(105);
        break;
    case 2:
    case 204:
        replaceLine(index);
        break;
    case 3:
        replaceWord();
        break;
    case 4: {
        // each step ends on the next line found, or completes the run (" ")
        int guard = 2 * m_lines.count() + 8;
        // completeRun leaves a record of one character, which ends the loop; an empty search text
        // ends it at once. The guard is a hard limit: 10 lines allow at most 28 steps.
        do
            replaceLine(204);
        while (!m_find->text().isEmpty() && m_record.size() > 1 && --guard > 0);
        break;
    }
    default:
        break;
    }
}

void FindWindow::clearListSelection()
{
    m_lines.clearSelection();
    m_lines.moveCurrent(m_lines.count() > 0 ? 0 : -1);
    m_shown->setPlainText(common::shownInPlace(m_lines.line(0)));
}

void FindWindow::listReSel(int count)
{
    // Copies the selected rows, at most count of them, because the selection itself is cleared
    // while the range is searched. The first row becomes the current one.
    m_found.clear();
    for (int row : m_lines.selectedRows()) {
        if (m_found.size() >= count)
            break;
        m_found.append(row);
    }
    if (!m_found.isEmpty())
        m_lines.moveCurrent(m_found.first());
}

void FindWindow::search(int index)
{
    const int n = m_lines.count();
    const int cur = m_lines.current();
    const bool continuation = index == 102 || index == 103 || index == 304;
    const bool nextStart = continuation || ((index == 1 || index == 105) && m_lastMatch == cur);
    QList<int> walk;
    bool viaFound = false;
    switch (direction()) {
    case 0:
        for (int i = std::max(0, cur + (nextStart ? 1 : 0)); i < n; ++i)
            walk.append(i);
        break;
    case 1:
        for (int i = std::min(n - 1, cur - (nextStart ? 1 : 0)); i >= 0; --i)
            walk.append(i);
        break;
    default:
        if (const int selected = m_lines.selectedCount(); selected > 1) {
            listReSel(selected);
            clearListSelection();
            // clearListSelection has just moved the current row to 0, so the first row of the
            // range must be made current again.
            m_lines.moveCurrent(m_found.first());
            m_setLabels(QStringLiteral("第%1行").arg(m_found.first() + 1),
                        QStringLiteral("选定%1/%2").arg(m_found.size()).arg(n));
            // Positions in m_found count from 1. A replace has already dealt with the current row,
            // the first of the range, and so begins at position 2.
            for (int p = (index == 1 || index == 105) ? 1 : 2; p <= m_found.size(); ++p)
                walk.append(p);
            viaFound = true;
        } else if (m_found.size() > 1) {
            // Here m_lastMatch is a position in m_found and not a line number: after position 2
            // the walk goes on with 3, which is m_found[2].
            for (int p = std::max(1, m_lastMatch + 1); p <= m_found.size(); ++p)
                walk.append(p);
            viaFound = true;
        } else {
            // A single line is the whole range. A find looks at just that line; after a
            // replacement start is past cur, the walk is empty and the run completes.
            const int start = cur + (continuation ? 1 : 0);
            m_found = {start};
            m_lines.setSelected(start, true);
            for (int i = std::max(0, start); i <= cur; ++i)
                walk.append(i);
        }
        break;
    }
    if (m_lines.current() >= 0)
        m_lines.setSelected(m_lines.current(), false);
    for (int pos : walk) {
        const int line = viaFound ? m_found.value(pos - 1, -1) : pos;
        if (line < 0 || line >= n || !matches(m_lines.line(line)))
            continue;
        m_lines.setSelected(line, true);
        m_lines.moveCurrent(line);
        m_shown->setPlainText(common::shownInPlace(m_lines.line(line)));
        // The line found next is noted before it is replaced. A word replacement is left out,
        // since replaceWord notes each one itself and the total must count replacements, not
        // lines.
        if (index != 103)
            addToken(line, false);
        m_lastMatch = pos;
        if (index < 105)
            m_setLabels(QStringLiteral("第%1行").arg(line + 1), QStringLiteral("选定1/%1").arg(n));
        // Only find all goes on and keeps adding lines to the selection; the other commands stop
        // at their first match.
        if (index != 105)
            return;
    }
    completeRun(index);
}

void FindWindow::completeRun(int index)
{
    m_lines.clearSelection();
    m_lines.moveCurrent(m_lines.count() > 0 ? 0 : -1);
    int lines = 0;   // lines recorded
    for (int i = 0; i < m_lines.count(); ++i)
        if (recorded(i)) {
            m_lines.setSelected(i, true);
            ++lines;
        }
    // lines counts different rows, k counts tokens: two word replacements in one row give 1 and 2.
    // k and the text must be taken before optionClicked below, which clears the record.
    const int k = tokenCount();
    const char* directions[3] = {"向下", "向上", "在选定范围内"};
    const QString text = QString::fromUtf8(directions[direction()])
                         + (m_case->isChecked() ? QStringLiteral("(区分大小写)") : QStringLiteral("(不区分大小写)"))
                         + ((index == 1 || index == 105) ? QStringLiteral("查找") : QStringLiteral("替换"))
                         + QStringLiteral("完毕，共%1").arg(k)
                         + (index == 103 ? QStringLiteral("处...") : QStringLiteral("行..."));
    // Several hits become the new range: with option 2, activation copies the rows just selected
    // into m_found, so the next command works within them.
    if (lines > 1 && direction() != 2) {
        m_option[2]->setChecked(true);
        optionClicked(2);
    }
    m_shown->setPlainText(common::shownInPlace(m_lines.line(m_lines.current())));
    m_setLabels(m_lines.lineLabel(), QStringLiteral("选定%1/%2").arg(k).arg(m_lines.count()));
    common::myMsgBox(this, text, kTitle, k > 0 ? 64 : 48);
    // One blank holds no token, so the next run counts from zero, and its size of 1 tells the
    // replace-all loop in dispatch to stop.
    m_record = QStringLiteral(" ");
}

bool FindWindow::refuseEmptyFind()
{
    // An empty text is found at every position, and the replacing loop in replaceLine would never
    // end.
    if (!m_find->text().isEmpty())
        return false;
    common::myMsgBox(this, QStringLiteral("必须填写“查找内容”"), kTitle, 16);
    return true;
}

void FindWindow::replaceLine(int index)
{
    const QString find = m_find->text();
    if (refuseEmptyFind())
        return;
    const QString replacement = m_replace->text();
    const int cur = m_lines.current();
    if (cur >= 0) {
        QString s = m_lines.line(cur);
        bool replaced = false;
        // Goes on behind the inserted text, so a replacement that contains the search text is not
        // replaced again: a by aa turns ba into baa, and the search resumes at 3, the end.
        for (qsizetype p = 0, q; (q = position(s, p)) >= 0; p = q + replacement.size()) {
            s = s.left(q) + replacement + s.mid(q + find.size());
            replaced = true;
        }
        if (replaced) {
            m_shown->setPlainText(common::shownInPlace(s));
            m_lines.setLine(cur, s);
            addToken(cur, false);
        }
    }
    // The line has to be noted before this call, because the search may complete the run, which
    // counts the record and empties it.
    search(index == 2 ? 102 : 304);
    if (index == 2)
        setDefault(m_button[2]);
}

void FindWindow::replaceWord()
{
    const QString find = m_find->text();
    if (refuseEmptyFind())
        return;
    const QString replacement = m_replace->text();
    const int cur = m_lines.current();
    QString line = m_lines.line(cur);
    qsizetype p = 0;   // where the search starts, 0-based
    // The selection start counts only while the box still shows the current line; otherwise the
    // search starts at its beginning.
    if (m_shown->toPlainText() == common::shownInPlace(line) && m_shown->textCursor().selectionStart() > 0)
        p = m_shown->textCursor().selectionStart();
    // Searching in the remainder makes q relative to p, so the place in the line is p + q. In
    // abcabc with p = 3, q is 0 and the second abc is replaced.
    const qsizetype q = cur >= 0 ? position(line.mid(p), 0) : -1;
    if (q < 0) {
        search(103);
        setDefault(m_button[3]);
        return;
    }
    addToken(cur, true);
    line = line.left(p + q) + replacement + line.mid(p + q + find.size());
    m_lines.setLine(cur, line);
    m_shown->setPlainText(common::shownInPlace(line));
    m_shown->setFocus();
    // The next occurrence is searched behind the inserted text and highlighted; its start is where
    // the next click begins. With none left in this line, the search moves on to another line.
    const qsizetype next = position(line, p + q + replacement.size());
    if (next >= 0) {
        QTextCursor c = m_shown->textCursor();
        c.setPosition(int(next));
        c.setPosition(int(next + find.size()), QTextCursor::KeepAnchor);
        m_shown->setTextCursor(c);
        m_shown->setToolTip(QStringLiteral("加亮部分即将被替换"));
    } else {
        m_shown->setToolTip(QString());
        search(103);
    }
}

// ---- options, activation ---------------------------------------------------------

void FindWindow::optionClicked(int option)
{
    m_found.clear();
    m_record.clear();
    if (option == 2) {
        activation();
    } else {
        const int cur = m_lines.current();
        // Leaves at most the current row selected. With several rows selected, the next activation
        // would switch straight back to option 2.
        m_lines.clearSelection();
        if (cur >= 0)
            m_lines.setSelected(cur, true);
        activateWindow();
    }
    // During a command Command1_Click does the refresh itself once dispatch returns.
    if (!m_running)
        m_refresh();
}

void FindWindow::activation()
{
    // Keeps a nested call from rebuilding the range halfway through.
    if (m_activating)
        return;
    m_activating = true;
    if (m_lines.selectedCount() > 1 && direction() != 2) {
        m_option[2]->setChecked(true);
        m_found.clear();
        m_record.clear();
    }
    if (direction() == 2) {
        const int selected = m_lines.selectedCount();
        if (selected == 0) {
            if (m_lines.current() < 0)
                m_lines.moveCurrent(m_lines.count() > 0 ? 0 : -1);
            m_lines.setSelected(m_lines.current(), true);
        } else if (selected == 1) {
            // One selected row equal to the last noted line is what search leaves behind, so the
            // range in m_found is kept and the search can go on. Another row becomes a new range
            // of one. The record " ,2  ,7 " gives 7; without a token, 0 is compared.
            const qsizetype comma = m_record.lastIndexOf(QLatin1Char(','));
            const int last = comma < 0 ? 0 : m_record.mid(comma + 1).trimmed().toInt();
            if (m_lines.current() != last)
                m_found = {m_lines.current()};
        } else {
            listReSel(selected);
        }
    }
    m_shown->setPlainText(common::shownInPlace(m_lines.line(m_lines.current())));
    m_activating = false;
}

bool FindWindow::event(QEvent* e)
{
    // The message box of completeRun gives the focus back in the middle of a command; the
    // selection must not be read as a new range then.
    if (e->type() == QEvent::WindowActivate && !m_running) {
        activation();
        m_refresh();
    }
    return QDialog::event(e);
}

void FindWindow::closeEvent(QCloseEvent* e)
{
    // The flag belongs to the shared lines, which live on after this window.
    m_lines.suppressListClick = false;
    m_timer->stop();
    QDialog::closeEvent(e);
}

// ---- the background --------------------------------------------------------------

void FindWindow::tick()
{
    // The values to draw are fixed before they are advanced, so a repaint between two ticks shows
    // the same colour.
    m_drawLevel = m_level;
    m_drawTint = m_tint;
    // The level runs from 0 up to 11 and back, 22 ticks or 4.4 seconds for one tint. The tint
    // changes at level 0, where every colour share is zero, so the change does not show.
    if (m_level < 1) {
        m_step = 1;
        m_tint = (m_tint + 1) % 9;
    }
    if (m_level > 10)
        m_step = -1;
    m_level += m_step;
    update();
}

void FindWindow::paintEvent(QPaintEvent*)
{
    const int L = m_drawLevel;
    int R = 0, G = 0, B = 0;
    switch (m_drawTint) {
    case 0: B = 10 * L; break;
    case 1: R = 10 * L; break;
    case 2: G = 10 * L; break;
    case 3: R = G = 10 * L; break;
    case 4: G = B = 10 * L; break;
    case 5: R = B = 10 * L; break;
    case 6: R = 2 * L; G = 5 * L; B = 10 * L; break;
    case 7: R = 2 * L; G = 10 * L; B = 5 * L; break;
    default: R = 10 * L; G = 5 * L; B = 2 * L; break;
    }
    QPainter p(this);
    const int H = std::max(1, height());
    float f = 255.0f;
    // The step of 510 / H per two pixels takes f from 255 to about 0 over the height: white at the
    // top, the plain tint at the bottom, such as (0, 0, 100) for tint 0 at level 10. Strips three
    // pixels high overlap and leave no gaps.
    for (int y = 0; y <= H; y += 2) {
        const int c = qRound(f);
        p.fillRect(QRect(-1, y - 1, 5001, 3),
                   QColor(std::clamp(R + c, 0, 255), std::clamp(G + c, 0, 255), std::clamp(B + c, 0, 255)));
        f -= 510.0f / float(H);
    }
    p.setPen(Qt::black);
    p.setFont(font());
    const int lh = fontMetrics().lineSpacing();
    const char* captions[3] = {"查找内容：", "替换为：", "找到的内容："};
    // Captions lie at 0, 4 and 8 line heights and the boxes at 1, 5 and 9, as the constructor
    // places them; both must change together.
    for (int i = 0; i < 3; ++i)
        p.drawText(QPoint(1 + 8, 1 + 4 * i * lh + fontMetrics().ascent()), QString::fromUtf8(captions[i]));
}

void FindWindow::mousePressEvent(QMouseEvent* e)
{
    // Dragging the background moves the window: the anchor stays fixed in window coordinates, and
    // each move shifts the window by the distance from it.
    m_anchor = e->position().toPoint();
    m_dragging = true;
}

void FindWindow::mouseMoveEvent(QMouseEvent* e)
{
    if (m_dragging)
        move(pos() + e->position().toPoint() - m_anchor);
}

void FindWindow::mouseReleaseEvent(QMouseEvent*)
{
    m_dragging = false;
}

} // namespace rptcraft
