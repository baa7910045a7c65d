// The print-task editor's balloon tips over its two lists, and its
// description box that grows while it has the focus.
#include "velk6/printing/formprinta.h"
#include "platform/winui/widgets/windowend.h"

#include "platform/text/seqfile.h"
#include "platform/text/vbdate.h"
#include "platform/winui/twips.h"
#include "platform/winui/widgets/balloontip.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFontMetricsF>
#include <QFileInfo>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

namespace printing {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// A text longer than 30 characters breaks after every "，", "。" and ",".
QString breakLongText(QString text)
{
    if (text.size() <= 30)
        return text;
    for (const QString& mark : {QStringLiteral("，"), QStringLiteral("。"), QStringLiteral(",")})
        text.replace(mark, mark + kCrLf);
    return text;
}

QString fileTimeText(const QDateTime& time)
{
    return time.isValid() ? text::generalDateText(time) : QString();
}

} // namespace

QDateTime fileCreationTime(const QString& path)
{
    const QFileInfo info(path);
    const QDateTime born = info.birthTime();
    return born.isValid() ? born : info.lastModified();
}

QString reportTipDescription(const QString& scriptPath)
{
    text::SeqReader reader;
    if (!reader.open(scriptPath))
        return {};
    const QString mark = QStringLiteral("【说明：");
    while (!reader.atEnd()) {
        const QString line = reader.lineInput().trimmed();
        if (!line.startsWith(mark))
            continue;
        QString rest = line.mid(mark.size());
        rest.chop(1);
        QString description = breakLongText(QStringLiteral("【报表说明】：") + kCrLf + rest);
        description.replace(QStringLiteral("<BR>"), kCrLf);
        return description;
    }
    return {};
}

QString taskTipText(const QString& taskPath)
{
    QString tip;
    const QFileInfo info(taskPath);
    if (info.size() == 0) {
        tip = QStringLiteral("打印任务没有设置");
    } else {
        text::SeqReader reader;
        if (reader.open(taskPath) && !reader.atEnd()) {
            const QStringList fields = reader.lineInput().split(QChar(4));
            if (fields.size() >= 7)
                tip = QStringLiteral("【任务说明】：") + kCrLf + QString(fields.at(6)).replace(QChar(23), kCrLf);
        }
        tip = breakLongText(tip);
    }
    return tip + kCrLf + kCrLf + QStringLiteral("【任务创建时间】：") + kCrLf + fileTimeText(fileCreationTime(taskPath))
           + kCrLf + kCrLf + QStringLiteral("【任务修改时间】：") + kCrLf + fileTimeText(info.lastModified());
}

FormPrintA::~FormPrintA()
{
    winui::endWindowConnections(this);
    // The main window's tip outlives the editor: it leaves the lists now.
    m_tip->Destroy();
}

void FormPrintA::removeTip()
{
    m_tip->Destroy();
    m_hovered = -1;
}

void FormPrintA::List1_MouseMove(const QPoint& pos)
{
    // 2. The list's own hit test: beside the entries the tip goes.
    const QModelIndex at = List1->indexAt(pos);
    if (!at.isValid()) {
        removeTip();
        return;
    }
    const int row = at.row();
    if (row == m_hovered || row >= reportNotes.size())
        return;
    // 3.
    m_hovered = row;
    const QListWidgetItem* item = List1->item(row);
    const QString entry = item->text();
    const QString k = QString::number(row + 1);
    const QString bad = k + QStringLiteral(" 无法使用！");
    // 4.
    m_tip->Destroy();
    if (entry.startsWith(kUnusableMarks.at(0))) {
        m_tip->Title = bad;
        m_tip->TipText = QStringLiteral("该报表Excel表格及其执行脚本都不在工作路径中。");
        m_tip->Icon = 3;
    } else if (entry.startsWith(kUnusableMarks.at(2))) {
        m_tip->Title = bad;
        m_tip->TipText = QStringLiteral("该报表不在工作路径中且不完整， ") + reportNotes.at(row);
        m_tip->Icon = 3;
    } else if (entry.startsWith(kUnusableMarks.at(1))) {
        m_tip->Title = bad;
        m_tip->TipText = reportNotes.at(row);
        m_tip->Icon = 3;
    } else {
        const QString base = m_env.programFolder + QLatin1Char('/') + entry;
        const QString description = reportTipDescription(base + QStringLiteral(".rdsl"));
        m_tip->Title = k + QStringLiteral("《") + entry + QStringLiteral("》");
        m_tip->TipText = (description.isEmpty() ? QStringLiteral("【报表说明】：") + kCrLf + QStringLiteral("没有说明......")
                                                : description)
                         + kCrLf + kCrLf + QStringLiteral("【脚本修改时间】：") + kCrLf
                         + fileTimeText(QFileInfo(base + QStringLiteral(".rdsl")).lastModified()) + kCrLf + kCrLf
                         + QStringLiteral("【表格修改时间】：") + kCrLf
                         + fileTimeText(QFileInfo(base + QStringLiteral(".xlsx")).lastModified());
        m_tip->Icon = description.isEmpty() ? 1 : 2;
    }
    // 5.
    m_tip->DelayTime = 500;
    m_tip->Create(List1);
}

void FormPrintA::List3_MouseMove(const QPoint& pos)
{
    const QModelIndex at = List3->indexAt(pos);
    if (!at.isValid() || at.row() == m_hovered)
        return;
    const int row = at.row();
    const QString name = List3->item(row)->text();
    const QString path = reports::taskFilePath(m_env.programFolder, name);
    // A task whose file went after the listing has nothing to tell.
    if (!QFileInfo::exists(path)) {
        removeTip();
        return;
    }
    m_hovered = row;
    m_tip->Destroy();
    m_tip->Title = QString::number(row + 1) + QStringLiteral("《") + name + QStringLiteral("》");
    m_tip->TipText = taskTipText(path);
    m_tip->Icon = 1;
    m_tip->DelayTime = 500;
    m_tip->Create(List3);
}

// 1980 twips with the focus, 480 without; never less than two whole lines
// with the box's frame and margins, so that a two-line description shows whole.
int FormPrintA::descriptionHeight(bool focused) const
{
    // A line's height as the box lays it out (its block, with the block's
    // own spacing), or the font's line and that spacing before the box has
    // laid out any text.
    QTextDocument* document = Text3->document();
    double line = document->documentLayout()->blockBoundingRect(document->firstBlock()).height();
    if (line <= 0)
        line = QFontMetricsF(Text3->font()).lineSpacing() + 4;
    const int twoLines = int(std::ceil(2 * line + 2 * document->documentMargin())) + 2 * Text3->frameWidth() + 4;
    return std::max(winui::twipsToPixels(focused ? 1980 : 480), twoLines);
}

// The place of the box in the layout takes the box's height, so that the
// controls below make room for it instead of being covered.
void FormPrintA::placeDescriptionBox()
{
    const int height = descriptionHeight(Text3->hasFocus());
    if (m_text3Place->height() != height || m_text3Place->minimumHeight() != height)
        m_text3Place->setFixedHeight(height);
    QRect r = m_text3Place->geometry();
    r.setHeight(height);
    Text3->setGeometry(r);
    Text3->raise();
}

bool FormPrintA::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        if (watched == Text3)
            placeDescriptionBox();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        if (watched == m_text3Place)
            placeDescriptionBox();
        break;
    case QEvent::MouseMove: {
        const auto* m = static_cast<QMouseEvent*>(event);
        if (m->buttons() != Qt::NoButton)
            break;
        const QPoint pos = m->position().toPoint();
        if (watched == List1->viewport())
            List1_MouseMove(pos);
        else if (watched == List3->viewport())
            List3_MouseMove(pos);
        else if (qobject_cast<QScrollBar*>(watched))
            removeTip();   // the bands of the scroll bars
        else if (!List1->geometry().contains(pos) && !List3->geometry().contains(pos))
            removeTip();   // a tab page outside the lists
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace printing
