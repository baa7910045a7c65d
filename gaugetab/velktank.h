#pragma once
// The capacity-table class behind the interface of velktankrdqn.h.
#include "gaugetab/tankselect.h"
#include "gaugetab/velktankrdqn.h"

namespace db { class Connection; }

namespace gaugetab {

// The version text of the library: major.minor.revision.
QString versionText();

// The thread's shared connection to tkdt6.tkb (every object of a thread works
// through the newest one); null before the first object of the thread.
db::Connection* threadConnection();

class velktankRdqn final : public _velktankRdqn {
public:
    // Opens databasePath as the thread's new shared connection (replacing the
    // thread's earlier one), with a hold on the file (common/filehold.h) for
    // as long as that connection stands, so no other program replaces the
    // database under it. A failure to open is not reported: the queries
    // fail later.
    explicit velktankRdqn(const QString& databasePath);

    QString getVals(const QString& H, const QString& Hs, int16_t intCmm = 1) override;
    QString getV() override;
    QString getAllTanksName(const QString& strKind = QStringLiteral("全部")) override;
    QString getH() override;
    QString getVp() override;

    QString TankName() const override { return m_tankName; }
    void setTankName(const QString& name) override;
    QDateTime WorkDate() const override { return m_workDate; }
    void setWorkDate(const QDateTime& datJLRQ) override { m_workDate = datJLRQ; }
    QString Hy() const override { return m_hy; }
    void setHy(const QString& value) override { m_hy = value; }
    QString Vy() const override { return m_vy; }
    void setVy(const QString& value) override { m_vy = value; }
    QString Hw() const override { return m_hw; }
    void setHw(const QString& value) override { m_hw = value; }
    QString Vw() const override { return m_vw; }
    void setVw(const QString& value) override { m_vw = value; }
    QString Vp() const override { return m_vp; }
    void setVp(const QString& value) override { m_vp = value; }

    QString Abstract() const override { return m_tank.data.Abstract; }
    QString Vmax() const override { return m_tank.data.Vmax; }
    QString Hreference() const override { return m_tank.data.Hreference; }
    QString HmaxUncertain() const override { return m_tank.data.HmaxUncertain; }
    QString HminUncertain() const override { return m_tank.data.HminUncertain; }
    QString FloatLid() const override { return m_tank.data.FloatLid; }
    QString OilType() const override { return m_tank.data.OilType; }
    QString TankShell() const override { return m_tank.data.TankShell; }
    QString Hmax() const override { return m_tank.data.Hmax; }
    QString HmaxSafety() const override { return m_tank.data.HmaxSafety; }
    QString HminSafety() const override { return m_tank.data.HminSafety; }
    QString DateA() const override { return m_tank.data.DateA; }
    QString DateZ() const override { return m_tank.data.DateZ; }
    QString vision() const override { return versionText(); }

    QList<MemberHelp> members() const override;

    // Tests: the tables of the selection.
    const TankTables& tables() const { return m_tank; }

private:
    QString m_tankName;
    QDateTime m_workDate;
    QString m_hy, m_vy, m_hw, m_vw, m_vp;
    TankTables m_tank;   // before the first selection: no data, empty tables
};

} // namespace gaugetab
