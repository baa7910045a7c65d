/*
 * Asks for the report type and turns the answer into one line of the script. editReportType drives
 * it: it fills the dialog from the line list when the current line is already a settings line,
 * shows it, and writes settingsLine back only on acceptance. The row box may be typed into freely,
 * but normaliseRows rewrites it on each change through rowsFromText, so box, tooltip and written
 * line agree on one number.
 */
#include "rptcraft/reporttype.h"
#include "platform/winui/widgets/windowend.h"

#include "platform/winui/twips.h"
#include "platform/winui/widgets/fixeddialog.h"
#include "rptcraft/scripteditor/reportscript.h"
#include "rptcraft/scripteditor/scriptlines.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace rptcraft {

int rowsFromText(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == u' ')
        ++i;
    // A sign is stepped over and not remembered, which gives the absolute value: "-12.7" skips the
    // minus, reads 12 and stops at the point.
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+'))
        ++i;
    qint64 n = 0;
    for (; i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128; ++i) {
        n = n * 10 + (text.at(i).unicode() - '0');
        // Tested after each digit, so a long run of digits can't overflow n: "40000" passes 4000,
        // reaches 40000 and returns 32767 at once.
        if (n > 32767)
            return 32767;
    }
    return int(n);
}

ReportTypeDialog::ReportTypeDialog(QWidget* owner)
    : QDialog(owner)
{
    winui::makeFixedDialog(this, winui::FixedFrame::ToolWindow);
    setWindowTitle(QStringLiteral("报表设置"));
    setModal(true);
    auto* heading = new QLabel(QStringLiteral("选择报表类型："), this);
    m_report = new QRadioButton(QStringLiteral("报告单（默认类型）(&D)"), this);
    m_report->setToolTip(QStringLiteral("每张报表仅限输出一个复页，用于常规报告单。"));
    m_ledger = new QRadioButton(QStringLiteral("流水账(&Z)"), this);
    m_ledger->setToolTip(QStringLiteral("每张报表可输出多个复页，每个复页占用行数不限，各复页纵向排列。"));
    m_report->setChecked(true);

    m_group = new QWidget(this);
    auto* rowsLabel = new QLabel(QStringLiteral("行距(&R):"), m_group);
    rowsLabel->setToolTip(QStringLiteral("各复页首行距离，即流水账中每个复页占用的行数。"));
    m_rows = new QLineEdit(QStringLiteral("1"), m_group);
    m_rows->setAlignment(Qt::AlignCenter);
    m_rows->setMaximumWidth(80);
    m_rows->setToolTip(QStringLiteral("账表中每个复页占用的行数 = 1"));
    rowsLabel->setBuddy(m_rows);
    auto* groupLayout = new QHBoxLayout(m_group);
    groupLayout->setContentsMargins(20, 0, 0, 0);
    groupLayout->addWidget(rowsLabel);
    groupLayout->addWidget(m_rows);
    groupLayout->addWidget(new QLabel(QStringLiteral("行"), m_group));
    groupLayout->addStretch();
    m_group->setVisible(false);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(m_report);
    layout->addWidget(m_ledger);
    layout->addWidget(m_group);
    layout->addStretch();
    layout->addLayout(buttons);
    setFixedSize(winui::twipsToPixels(4440), winui::twipsToPixels(2520));

    connect(m_ledger, &QRadioButton::toggled, m_group, &QWidget::setVisible);
    connect(m_rows, &QLineEdit::textChanged, this, [this] { normaliseRows(); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_report->setFocus();
}

ReportTypeDialog::~ReportTypeDialog()
{
    winui::endWindowConnections(this);
}

// An emptied box becomes "0", and typing 5 after it gives "05", which is rewritten as "5".
void ReportTypeDialog::normaliseRows()
{
    const int n = rowsFromText(m_rows->text());
    const QString text = QString::number(n);
    if (m_rows->text() != text) {
        // Without the blocker, setText would emit textChanged and enter this method again from
        // inside itself.
        const QSignalBlocker block(m_rows);
        m_rows->setText(text);
    }
    m_rows->setToolTip(QStringLiteral("账表中每个复页占用的行数 = ") + text);
}

// The plain report is checked first so that a false ledger also resets the pair; checking the
// ledger then unchecks it and shows the row group. normaliseRows is called outright because
// setText emits nothing when the text is unchanged, and the tooltip must still match.
void ReportTypeDialog::preset(bool ledger, const QString& rows)
{
    m_report->setChecked(true);
    if (ledger)
        m_ledger->setChecked(true);
    m_rows->setText(rows);
    normaliseRows();
}

bool ReportTypeDialog::ledger() const { return m_ledger->isChecked(); }
QString ReportTypeDialog::rowsText() const { return m_rows->text(); }

QString ReportTypeDialog::settingsLine() const
{
    return reportscript::reportTypeLine(ledger(), rowsFromText(m_rows->text()));
}

} // namespace rptcraft

namespace rptcraft {

bool editReportType(ScriptLines& lines, QWidget* owner, const std::function<int(ReportTypeDialog&)>& run)
{
    ReportTypeDialog dialog(owner);
    // The row is fixed before the dialog runs, so the accepted line goes to the row whose content
    // was preset.
    const int current = lines.current();
    if (reportscript::designerKind(lines.line(current)) == reportscript::LineKind::ReportType)
        dialog.preset(lines.presetLedger, lines.presetRows);
    const int result = run ? run(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return false;
    lines.scriptSaved = false;
    lines.setLine(current, dialog.settingsLine());
    return true;
}

} // namespace rptcraft
