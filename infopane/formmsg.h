#pragma once
// FormMsg, infopane's about box: maximised, above all other windows, the
// product text and the tanks' validity over the animated gradient, repainted
// every 100 ms. Started without a command line it stays hidden, removes a
// leftover first-run program (welcome) at its first tick and ends at the
// next.
#include "infopane/summary.h"
#include "welcome/gradient.h"

#include <QImage>
#include <QStringList>
#include <QWidget>
#include <array>
#include <memory>

class QLabel;
class QPushButton;
class QTimer;

namespace gaugetab {
class _velktankRdqn;
}

namespace infopane {

// The company whose tanks the data describe (line 7): a setting
// (application "velkX", section "about", key "company").
QString companyName();

class FormMsg : public welcome::BackedWindow {
    Q_OBJECT
public:
    FormMsg(const QString& commandLine, const QString& programFolder, const QSize& screen, QWidget* parent = nullptr);
    ~FormMsg() override;

    // The load: the capacity-table object, scaling, the summary, the timer.
    void Form_Load(const QDateTime& now);
    void Timer1_Timer();
    void Command2_Click();

    bool hiddenMode() const { return m_versionText.isEmpty(); }
    QStringList textLines() const;
    const ValiditySummary& summary() const { return m_summary; }
    bool hasTables() const { return m_tables != nullptr; }

    std::array<QLabel*, 2> Label1 {};
    QPushButton* Command2 = nullptr;
    QTimer* Timer1 = nullptr;

signals:
    void finished();   // the hidden mode found nothing more to delete

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QString m_versionText;
    QString m_program;
    welcome::DesignScale m_scale;
    QFont m_font;
    welcome::GradientState m_gradient;
    std::unique_ptr<gaugetab::_velktankRdqn> m_tables;
    ValiditySummary m_summary;
};

} // namespace infopane
