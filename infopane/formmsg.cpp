#include "infopane/formmsg.h"
#include "platform/winui/widgets/windowend.h"

#include "common/msgbox.h"
#include "gaugetab/velktankrdqn.h"
#include "platform/winui/objectfactory.h"
#include "platform/winui/settings.h"

#include <QApplication>
#include <algorithm>
#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

namespace infopane {

QString companyName()
{
    return winui::settings::getSetting(QStringLiteral("velkX"), QStringLiteral("about"), QStringLiteral("company"),
                                       QStringLiteral("本油库"));
}

FormMsg::FormMsg(const QString& commandLine, const QString& programFolder, const QSize& screen, QWidget* parent)
    : BackedWindow(parent), m_versionText(commandLine), m_program(programFolder)
{
    setObjectName(QStringLiteral("FormMsg"));
    setWindowTitle(QStringLiteral("关于软件"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint
                   | Qt::WindowStaysOnTopHint);
    m_scale = welcome::DesignScale::forScreen(screen);
    resize(screen);

    const QString title = QStringLiteral("感谢支持澈岚报表  ");
    const char* colours[2] = {"#000000", "#ff0000"};
    const int lefts[2] = {50, 0};
    const int tops[2] = {9030, 9000};
    for (int i : {0, 1}) {
        auto* l = new QLabel(title, this);
        l->setObjectName(QStringLiteral("Label1(%1)").arg(i));
        l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QString::fromLatin1(colours[i])));
        l->setFont(welcome::songFont(48 * m_scale.sy, true, true));
        l->setGeometry(m_scale.unscaledLeft(lefts[i], tops[i], 8685, 1095));
        Label1[size_t(i)] = l;
    }
    Label1[1]->raise();

    Command2 = new QPushButton(QStringLiteral("关闭"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    Command2->setStyleSheet(QStringLiteral("QPushButton { background-color: #ffffc0; border: 1px solid #808080; }"));
    Command2->setFont(welcome::songFont(9 * m_scale.sy));
    Command2->setGeometry(m_scale.control(11400, 9120, 1815, 615));
    Command2->setDefault(true);
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });

    m_font = welcome::songFont(21.75 * m_scale.sy);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    clearImage();
}

FormMsg::~FormMsg()
{
    winui::endWindowConnections(this);
}

void FormMsg::Form_Load(const QDateTime& now)
{
    auto created = winui::createObject<gaugetab::_velktankRdqn>(QString::fromLatin1(gaugetab::kProgId));
    if (created)
        m_tables = std::move(created.object);
    else
        common::plainMsgBox(this, QStringLiteral("未注册或缺文件。"), QStringLiteral("velk"), 48);
    m_summary = summarize(m_tables.get(), now);
    Timer1->start();
}

QStringList FormMsg::textLines() const
{
    return {
        QString(),
        QStringLiteral("　产品信息："),
        QStringLiteral("　　　名称及版本　　　——《澈岚报表 V") + m_versionText + QStringLiteral("》"),
        QStringLiteral("　　　工作(安装)路径　——　") + m_program,
        QStringLiteral("　　　软件主要功能　　——　石油计量油量计算、存档查询、自助报表等"),
        QStringLiteral("　　　计算范围　　　　——　原油、柴油、航煤、汽油等计量数据处理"),
        QStringLiteral("　　　设备数据来源　　——　") + companyName() + QStringLiteral("储罐及相关设备"),
        validityLine(m_summary),
        QString(),
        QStringLiteral("　软件说明："),
        QStringLiteral("　　　生成记录文档的格式为velk6"),
        QStringLiteral("　　　运行环境 WindowsXP/Windows2000、Excel2003"),
        QStringLiteral("　　　最低屏幕分辨率 1024×768"),
    };
}

void FormMsg::Timer1_Timer()
{
    if (hiddenMode()) {
        // A first-run program left behind goes; once none is there, the
        // program ends. A deletion that fails is tried again next tick.
        const QString leftover = m_program + QStringLiteral("/welcome");
        if (QFile::exists(leftover))
            QFile::remove(leftover);
        else
            emit finished();
        return;
    }
    welcome::paintGradient(image(), m_gradient);
    // A line wider than the window (line 8 with an earliest end that has a
    // time of day, or a long folder) is printed smaller, in its own place.
    const int lineHeight = welcome::songLineHeight(m_font);
    const QFontMetrics metrics(m_font);
    int y = 0;
    for (const QString& line : textLines()) {
        const int wide = metrics.horizontalAdvance(line);
        const int room = width() - metrics.averageCharWidth();
        QFont font = m_font;
        if (wide > room && room > 0)
            font.setPixelSize(std::max(1, int(m_font.pixelSize() * qint64(room) / wide)));
        printLines(font, y + (lineHeight - welcome::songLineHeight(font)) / 2, {line});
        y += lineHeight;
    }
}

void FormMsg::Command2_Click()
{
    close();
}

void FormMsg::keyPressEvent(QKeyEvent* e)
{
    // 关闭 is the default and the cancel button.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        Command2->click();
        return;
    }
    QWidget::keyPressEvent(e);
}

} // namespace infopane
