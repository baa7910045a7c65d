#pragma once
// Balloon tips in place of the outside tipbox library: the same properties
// and methods (Icon, ForeColor, Title, TipText, Style, DelayTime, VisibleTime,
// Create on a control, Destroy); nothing is read back.
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>


namespace winui {

class BalloonTip : public QObject {
    Q_OBJECT
public:
    explicit BalloonTip(QObject* parent = nullptr);
    ~BalloonTip() override;

    int Icon = 0;            // 0 none, 1 information, 2 warning, 3 error
    QColor ForeColor;        // text colour
    QString Title;
    QString TipText;
    int Style = 0;           // 0 rectangle, 1 balloon
    int DelayTime = 500;     // ms before showing on hover
    int VisibleTime = 5000;  // ms shown

    // Attaches the tip to a control: shown when the pointer rests on it.
    // A tip up lets the clicks through to what lies under it, and closes at
    // the next click or key elsewhere; made again on the same control, it
    // stays away until the pointer comes back onto the control.
    void Create(QWidget* control);
    void Destroy();
    QWidget* control() const { return m_control; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void hideShown();
    bool inputElsewhere(QEvent* event) const;

    QPointer<QWidget> m_control;
    QPointer<QWidget> m_dismissedOn;   // the control whose tip the clerk closed by input elsewhere
    int m_timer = 0;
    bool m_shown = false;   // this tip put up the tooltip now showing
};

} // namespace winui
