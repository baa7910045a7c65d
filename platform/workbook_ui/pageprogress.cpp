/*
 * Starts a clock when built and, through the callback from progress(), opens a cancellable dialog
 * only if pages are still to come once the delay has passed. The callback holds a bare pointer to
 * the box, so the box must outlive the output it is given to.
 */
#include "platform/workbook_ui/pageprogress.h"

#include <QProgressDialog>

namespace workbook_ui {

PageProgressBox::PageProgressBox(QWidget* owner, QString title) : m_owner(owner), m_title(std::move(title))
{
    m_clock.start();
}

PageProgressBox::~PageProgressBox() = default;

workbook::PageProgress PageProgressBox::progress()
{
    return [this](int painted, int total) { return step(painted, total); };
}

bool PageProgressBox::step(int painted, int total)
{
    if (!m_box && painted < total && m_clock.elapsed() >= kShowAfterMs) {
        m_box = std::make_unique<QProgressDialog>(m_owner.data());
        m_box->setObjectName(QStringLiteral("PageProgress"));
        m_box->setWindowTitle(m_title);
        m_box->setCancelButtonText(QStringLiteral("取消"));
        m_box->setRange(0, total);
        m_box->setWindowModality(Qt::ApplicationModal);
        m_box->setMinimumDuration(0);
        m_box->setAutoClose(false);
        m_box->setAutoReset(false);
        m_box->show();
    }
    if (m_box) {
        // painted counts finished pages: 3 of 10 done shows page 4, and 10 of 10 stays at 10.
        m_box->setLabelText(QStringLiteral("正在输出第 %1 页，共 %2 页...").arg(std::min(painted + 1, total)).arg(total));
        // A modal box takes the window's events here.
        m_box->setValue(painted);
        m_stopped = m_box->wasCanceled();
    }
    return !m_stopped;
}

} // namespace workbook_ui
