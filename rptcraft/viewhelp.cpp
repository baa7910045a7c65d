/*
 * Switches a list's font size, hands the help file to the desktop, and builds an about window
 * around the text from aboutText. Nothing here keeps state between calls.
 */
#include "rptcraft/viewhelp.h"

#include "platform/winui/programfolder.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

namespace rptcraft {

void toggleListFont(QWidget* list)
{
    // font() gives a copy, so the change shows only after setFont. A font set in pixels reports -1
    // points and so becomes 9.
    QFont f = list->font();
    f.setPointSizeF(f.pointSizeF() == 9.0 ? 12.0 : 9.0);
    list->setFont(f);
}

bool openHelp()
{
    const QString path = winui::programFile(QStringLiteral("diruru.CHM"));
    if (!QFile::exists(path))
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString aboutText(int major, int minor, int revision)
{
    const QString lf(QChar(10));
    const QString indent = QStringLiteral("　　");
    // Each arg fills the lowest-numbered marker left: 2, 5 and 1 give 版本：2.5.1.
    return lf + indent + QStringLiteral("版本：%1.%2.%3").arg(major).arg(minor).arg(revision) + lf + lf + indent +
           QStringLiteral("该程序用于生成报表指令脚本文件。") + lf + lf + indent +
           QStringLiteral("澈岚报表由一个Excel表格和一个报表指令文件组成，先根据需要做好Excel空表格，再用该程序生成指令。"
                          "打印报表时，会自动根据报表指令向Excel表格内填入数据。") +
           lf + lf + indent + QStringLiteral("报表指令格式为：") + lf +
           QStringLiteral("目标工作表.单元格.源表.字段.选行范围.无源处理.输出格式.筛选条件.运算.位移.输出形式.批注.注释") + lf + lf +
           lf + lf + indent + QString(20, u' ') + QStringLiteral("计量科 报表设计");
}

QWidget* showAbout(QWidget* owner)
{
    auto* about = new QDialog(owner);
    // Closing deletes the dialog, so the returned pointer must not be used after that; a caller
    // that keeps it needs a QPointer.
    about->setAttribute(Qt::WA_DeleteOnClose, true);
    about->setWindowTitle(QStringLiteral("关于"));
    auto* title = new QLabel(QStringLiteral("★ 报 表 设 计 ★"));
    title->setFont(QFont(QStringLiteral("宋体"), 14));
    title->setAlignment(Qt::AlignCenter);
    auto* text = new QLabel(aboutText(VELK_VERSION_MAJOR, VELK_VERSION_MINOR, VELK_VERSION_PATCH));
    text->setFont(QFont(QStringLiteral("宋体"), 10));
    text->setWordWrap(true);
    // A wrapping label can be squeezed narrow; this keeps the long paragraph at a readable width.
    text->setMinimumWidth(420);
    auto* ok = new QPushButton(QStringLiteral("确定"));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, about, &QDialog::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(about);
    // The labels and the button were made without a parent; adding them to the dialog's layout
    // makes the dialog own them.
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addLayout(buttons);
    about->setModal(false);
    about->show();
    return about;
}

} // namespace rptcraft
