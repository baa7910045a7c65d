/*
 * Lists the scheme files of the program folder and creates, edits or deletes them through one
 * handler that takes the button's index. The list is read once in the constructor; after that,
 * creating and deleting change the file first and the list only when that worked, which keeps the
 * two in step. Mouse moves over the list reach List1_MouseMove through the event filter, and
 * hoverItem remembers which row the balloon was last made for.
 */
#include "planbay/form4.h"
#include "platform/winui/widgets/windowend.h"

#include "planbay/form22.h"
#include "planbay/schememodel.h"

#include "common/msgbox.h"
#include "common/schemefile.h"
#include "platform/text/clock.h"
#include "platform/text/syserror.h"
#include "planbay/geometry.h"
#include "platform/winui/widgets/balloontip.h"

#include <cerrno>
#include <QFile>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

namespace planbay {

using winui::twipsToPixels;

Form4::Form4(PlanbayState& state, QWidget* parent) : QDialog(parent), m_state(state)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("非自动计算方案"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowStaysOnTopHint);
    setFixedSize(twipsToPixels(5430), twipsToPixels(3000));
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setGeometry(tw(120, 120, 3735, 2760));
    // Without tracking, Qt reports moves only while a button is held, and eventFilter ignores
    // exactly those. The filter sits on the viewport because that is the widget that receives the
    // list's mouse events.
    List1->setMouseTracking(true);
    List1->viewport()->installEventFilter(this);
    const char* captions[4] = {"新建", "修改", "删除", "关闭"};
    const int tops[4] = {120, 720, 1320, 2400};
    for (int i = 0; i < 4; ++i) {
        Command1[size_t(i)] = new QPushButton(QString::fromUtf8(captions[i]), this);
        Command1[size_t(i)]->setObjectName(QStringLiteral("Command1(%1)").arg(i));
        Command1[size_t(i)]->setGeometry(tw(3960, tops[i], 1335, 375));
        connect(Command1[size_t(i)], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
    }
    tip = new winui::BalloonTip(this);
    tip->Icon = 1;
    tip->DelayTime = 500;
    tip->VisibleTime = 30000;
    tip->Style = 1;
    // Form_Load
    hoverItem = -1;
    // The list is filled before its signal is connected, so refreshButtons is called by hand
    // below. No row is current at the start, which leaves 修改 and 删除 disabled.
    List1->addItems(common::schemeNames(m_state.programFolder));
    List1->setCurrentRow(-1);
    connect(List1, &QListWidget::currentRowChanged, this, [this] { refreshButtons(); });
    refreshButtons();
}

Form4::~Form4()
{
    winui::endWindowConnections(this);
}

void Form4::refreshButtons()
{
    const bool selected = List1->currentRow() >= 0;
    Command1[1]->setEnabled(selected);
    Command1[2]->setEnabled(selected);
}

bool Form4::morePlanOutput(const QString& name, QString* error)
{
    // The content comes from scheme column 1 of the options in memory, whichever row is selected
    // in the list.
    return common::writeSchemeFile(common::schemeFilePath(m_state.programFolder, name), fileContentOf(m_state.options, 1), error);
}

void Form4::Command1_Click(int index)
{
    const QString folder = m_state.programFolder;
    switch (index) {
    case 0: {
        const QString title = QStringLiteral("新建非自动计算方案");
        // The suggested name ends in twelve digits, the clock time down to the second, so two
        // suggestions made at different seconds differ.
        const QString name = common::myMsgBox(this, QStringLiteral("请输入新的非自动计算方案名称："), title, -1, {}, {}, {}, {},
                                              {}, {}, {},
                                              QStringLiteral("非自动") + text::clock::now().toString(QStringLiteral("yyMMddhhmmss")));
        // A string holding one null character means the input was cancelled. It is not the empty
        // string, which goes on to the name check below.
        if (name == QString(QChar(0)))
            return;
        // The name becomes a file of the program folder and nothing else.
        if (const QString refusal = common::schemeNameRefusal(name); !refusal.isEmpty()) {
            common::myMsgBox(this, refusal, QStringLiteral("新建非自动方案"), common::Critical);
            return;
        }
        // Tested before the write, so that a name already in use is refused and its file is left
        // as it is.
        if (QFile::exists(common::schemeFilePath(folder, name))) {
            common::myMsgBox(this, QStringLiteral("方案《 ") + name + QStringLiteral(" 》已经存在，请换一个名字！"),
                             QStringLiteral("新建非自动方案"), common::Critical);
            return;
        }
        QString error;
        if (!morePlanOutput(name, &error)) {
            common::myMsgBox(this, QStringLiteral("非自动方案《 ") + name + QStringLiteral(" 》无法写入：") + error,
                             QStringLiteral("新建非自动方案"), common::Critical);
            return;
        }
        // Reached only after the file was written. Making the new row current also enables 修改 and
        // 删除 through currentRowChanged.
        List1->addItem(name);
        List1->setCurrentRow(List1->count() - 1);
        return;
    }
    case 1: {
        const int row = List1->currentRow();
        if (row < 0)
            return;
        const QString name = List1->item(row)->text();
        // This changes the shared option state in all scheme columns, not just the file being
        // edited, and it is done before the editor receives that state.
        for (int s = 0; s < kSchemes; ++s)
            m_state.options.method(0, s) = false;
        // The editor gets this window's parent as its own, because this window is hidden before
        // the editor opens. Form_Load must fill the controls before exec shows them. The manager
        // then closes as accepted, whatever the editor returned.
        Form22 editor(m_state, kFileScheme, name, name, parentWidget());
        editor.Form_Load();
        hide();
        editor.exec();
        accept();
        return;
    }
    case 2: {
        const int row = List1->currentRow();
        if (row < 0)
            return;
        const QString name = List1->item(row)->text();
        const QString answer = common::myMsgBox(this, QStringLiteral("删除以下计算方案吗？") + QChar(10) + name,
                                                QStringLiteral("删除非自动计算方案"), common::Exclamation + common::OkCancel,
                                                QStringLiteral("删除"));
        if (answer != QStringLiteral("1"))
            return;
        QFile file(common::schemeFilePath(folder, name));
        // A file that is already gone is no failure; its entry is simply taken off the list.
        if (file.exists() && !file.remove()) {
            // Saved at once, because later calls, such as those that build the message, may
            // overwrite errno.
            const int why = errno;
            common::myMsgBox(this, QStringLiteral("非自动方案《 ") + name + QStringLiteral(" 》无法删除：") + text::fileErrorReason(file, why),
                             QStringLiteral("删除非自动计算方案"), common::Critical);
            return;
        }
        // takeItem hands the item over to the caller, so it must be deleted here.
        delete List1->takeItem(row);
        // The same row number now means the following entry. With three entries, deleting row 1
        // selects the former row 2, while deleting row 2 leaves no selection, since 2 < 2 is
        // false.
        List1->setCurrentRow(row < List1->count() ? row : -1);
        // Called directly because setting a row that is already current emits no signal.
        refreshButtons();
        return;
    }
    case 3: reject(); return;
    default: return;
    }
}

void Form4::List1_MouseMove(const QPoint& pos)
{
    const QModelIndex at = List1->indexAt(pos);
    // Off the entries the balloon goes and hoverItem is reset, so that coming back to the same row
    // shows it again.
    if (!at.isValid()) {
        tip->Destroy();
        hoverItem = -1;
        return;
    }
    // Moves within one row stop here; otherwise each would read the scheme file again and rebuild
    // the balloon.
    if (at.row() == hoverItem)
        return;
    hoverItem = at.row();
    QString remark;
    if (const auto file = common::readSchemeFile(common::schemeFilePath(m_state.programFolder, List1->item(hoverItem)->text())))
        remark = file->remark();
    // A remark is kept on one line with character 7 as its line break. If the file could not be
    // read, the text is empty here.
    remark.replace(QChar(7), QStringLiteral("\r\n"));
    tip->Title = QStringLiteral("非自动计算方案说明");
    tip->TipText = remark;
    tip->Create(List1);
}

bool Form4::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == List1->viewport() && event->type() == QEvent::MouseMove) {
        auto* m = static_cast<QMouseEvent*>(event);
        if (m->buttons() == Qt::NoButton)
            List1_MouseMove(m->position().toPoint());
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace planbay
