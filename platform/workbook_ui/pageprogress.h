#pragma once
// The progress of an output of pages (a PDF, a print) that runs over a
// second, in a box of its own over the window that asked for it: the box
// comes up once a second has passed with pages still to come, shows the page
// being painted, and 取消 stops the output. While the box is up the
// window's events are taken between two pages; the box is modal, so nothing
// else can change the pages meanwhile.
#include "platform/workbook/sheetpainter.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <memory>

class QProgressDialog;
class QWidget;

namespace workbook_ui {

class PageProgressBox {
public:
    PageProgressBox(QWidget* owner, QString title);
    ~PageProgressBox();
    PageProgressBox(const PageProgressBox&) = delete;
    PageProgressBox& operator=(const PageProgressBox&) = delete;

    // The callback for renderSheets / exportPdf.
    workbook::PageProgress progress();
    // 取消 was pressed.
    bool stopped() const { return m_stopped; }

    // How long an output runs before its box comes up.
    static constexpr int kShowAfterMs = 1000;

private:
    bool step(int painted, int total);

    QPointer<QWidget> m_owner;
    QString m_title;
    QElapsedTimer m_clock;
    std::unique_ptr<QProgressDialog> m_box;
    bool m_stopped = false;
};

} // namespace workbook_ui
