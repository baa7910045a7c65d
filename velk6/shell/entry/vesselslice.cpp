/*
 * Answers the cells' questions about vessels from the computation's vessel state, the entry bar
 * and the capacity-table object, and shows the main window's balloon tips. Calls to the bar and
 * the table object run inside attempt, so a std::exception from them ends as empty text or a
 * skipped step and the entry carries on. selectTank sets the name on the same object that the
 * three tank look-ups ask. The balloon calls are not wrapped; they test window, index and pointer
 * first.
 */
#include "velk6/shell/entry/windowslices.h"

#include "velk6/entrycells/controls.h"
#include "velk6/entrycells/productjudge.h"

#include "velk6/computation/computationhost.h"
#include "velk6/computation/customfunctions.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/entrybar/committext.h"
#include "velk6/entrybar/editbar.h"
#include "velk6/entrybar/entrybar.h"
#include "velk6/entrybar/entrybaritems.h"
#include "velk6/entrybar/entrybarstate.h"
#include "velk6/entrybar/helptexts.h"
#include "velk6/entrybar/listingrefresh.h"
#include "velk6/entrybar/listingstrings.h"
#include "velk6/shell/commandstate.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/program/optionstore.h"
#include "velk6/shell/velk6app.h"
#include "velk6/shell/windowservices.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/gridwindows.h"
#include "velk6/tablewindow/recordgrid.h"

#include "common/msgbox.h"
#include "gaugetab/velktankrdqn.h"
#include "platform/db/recordset.h"
#include "platform/winui/programfolder.h"
#include "platform/winui/widgets/balloontip.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextCursor>

namespace velk6::entrycells {

// Which state is returned depends on whether a computation is installed at the moment of the call,
// so ask again instead of keeping the reference: a kept one may be the state that is no longer in
// use.
computation::VesselState& WindowVessel::vessel()
{
    auto* host = m_ctx.computation();
    return host ? host->vesselState() : m_ownVessel;
}

void WindowVessel::tankVolume(int kindIndex, const QString& name, const QString& date)
{
    // The computation keeps the vessel of the last look-up.
    attempt([&] { m_ctx.bar.tankVolume(kindIndex, name, date); });
}

QString WindowVessel::tankName() const
{
    // Empty text stands both for no table object and for a look-up that threw, as attempt then
    // returns a default QString.
    return attempt([&] {
        gaugetab::_velktankRdqn* t = m_ctx.tanks();
        return t ? t->TankName() : QString();
    });
}

QString WindowVessel::oilType() const
{
    return attempt([&] {
        gaugetab::_velktankRdqn* t = m_ctx.tanks();
        return t ? t->OilType() : QString();
    });
}

QString WindowVessel::tankShell() const
{
    return attempt([&] {
        gaugetab::_velktankRdqn* t = m_ctx.tanks();
        return t ? t->TankShell() : QString();
    });
}

void WindowVessel::selectTank(const QString& name)
{
    attempt([&] {
        if (gaugetab::_velktankRdqn* t = m_ctx.tanks())
            t->setTankName(name);
    });
}

void WindowVessel::showFilingTip()
{
    attempt([&] { m_ctx.bar.showFilingTip(); });
}

void WindowVessel::floatingRoofTip(const QString& vesselName, const QString& level)
{
    attempt([&] { m_ctx.bar.floatingRoofTip(vesselName, level); });
}

void WindowVessel::showBalloon(int index, const QString& title, const QString& text, const QColor& colour, int icon,
                             int anchor)
{
    MDIForm1* f = m_ctx.form();
    if (!f || index < 0 || index >= int(f->balloonTips.size()) || !f->balloonTips[std::size_t(index)])
        return;
    // An anchor above 0 is an entry item's number, and 0 or less means the edit box. The casts
    // give both branches the one type the conditional needs. An item number beyond the bar yields
    // null, and no balloon is shown.
    QWidget* control = anchor > 0 ? static_cast<QWidget*>(m_ctx.cell(anchor)) : static_cast<QWidget*>(f->Text2);
    if (!control)
        return;
    winui::BalloonTip* tip = f->balloonTips[std::size_t(index)];
    tip->Title = title;
    tip->TipText = text;
    tip->ForeColor = colour;
    tip->Icon = icon;
    // Create comes last, once title, text, colour and icon are all set for this showing.
    tip->Create(control);
}

void WindowVessel::destroyBalloon(int index)
{
    MDIForm1* f = m_ctx.form();
    if (f && index >= 0 && index < int(f->balloonTips.size()) && f->balloonTips[std::size_t(index)])
        f->balloonTips[std::size_t(index)]->Destroy();
}

} // namespace velk6::entrycells
