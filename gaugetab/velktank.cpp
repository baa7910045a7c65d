#include "gaugetab/velktank.h"

#include "common/filehold.h"
#include "platform/db/connection.h"
#include "gaugetab/tankdb.h"
#include "platform/text/vbconv.h"
#include "platform/text/vberror.h"

#include <QFileInfo>

#include <cmath>
#include <memory>

namespace gaugetab {
namespace {

// The connection every object of this thread works through; each new object
// replaces it.
thread_local std::unique_ptr<db::Connection> t_connection;
// The hold that tells other programs the tank database is in use here, taken
// with the connection and given up with it.
thread_local common::FileHold t_hold;
// Why the thread's connection did not open (the database named), for the
// selections that cannot read it.
thread_local QString t_openFailure;

text::VbError raised(const db::Error& e)
{
    return text::VbError(e.number, e.description);
}

// getVals' own arithmetic: a result beyond a double overflows.
double finite(double v)
{
    if (!std::isfinite(v))
        throw text::VbError(6);
    return v;
}

// The reason a read of the tank database failed, as the selections show it:
// a journal left by a killed equiplist that this process cannot roll back is
// named with the program that finishes it.
QString failureText(const db::Error& e, const QString& path)
{
    if (e.number == db::err::HotJournal)
        return QStringLiteral("罐容积表数据库在保存中被中断，尚未恢复；请运行 equiplist（设备与名称表）打开一次后再计算（")
            + path + QStringLiteral("）");
    if (e.description.contains(path))
        return e.description;
    return e.description + QStringLiteral("（") + path + QStringLiteral("）");
}

// Runs a read of the thread's connection; when it fails on the journal of a
// writer killed since the connection opened, rolls that journal back and
// reads once more.
template<class Read>
auto readTanks(db::Connection& conn, Read read) -> decltype(read())
{
    auto r = read();
    if (r || !db::hotJournalLeft(conn))
        return r;
    if (auto rolled = db::rollBackHotJournal(conn.path()); !rolled)
        return rolled.error();
    return read();
}

} // namespace

QString versionText()
{
    return QString::number(VELK_VERSION_MAJOR) + QLatin1Char('.') + QString::number(VELK_VERSION_MINOR)
        + QLatin1Char('.') + QString::number(VELK_VERSION_PATCH);
}

db::Connection* threadConnection()
{
    return t_connection.get();
}

velktankRdqn::velktankRdqn(const QString& databasePath)
    : m_workDate(QDate(1899, 12, 30), QTime(0, 0))
{
    auto conn = std::make_unique<db::Connection>();
    const db::Status opened = conn->open(databasePath, db::Connection::Mode::ReadOnly);
    if (opened)
        t_openFailure.clear();
    else if (!QFileInfo::exists(databasePath))
        t_openFailure = QStringLiteral("缺以下文件：") + databasePath;
    else
        t_openFailure = failureText(opened.error(), databasePath);
    common::FileHold hold;
    if (conn->isOpen())
        hold = common::FileHold(databasePath);
    t_connection = std::move(conn);
    t_hold = std::move(hold);
}

void velktankRdqn::setTankName(const QString& name)
{
    resetTankData(m_tank.data);
    m_tankName = name;
    db::Connection* conn = threadConnection();
    if (!conn || !conn->isOpen()) {
        selectionFailed(t_openFailure, m_tank);
        return;
    }
    const auto records = readTanks(*conn, [&] { return enabledTankRecords(*conn, name); });
    if (!records) {
        selectionFailed(failureText(records.error(), conn->path()), m_tank);
        return;
    }
    selectRecord(*records, m_workDate, m_tank);
}

QString velktankRdqn::getV()
{
    Lookup r = lookupVolume(m_tank.table, m_hy);
    if (r.output)
        m_vy = *r.output;
    return r.result;
}

QString velktankRdqn::getH()
{
    Lookup r = lookupHeight(m_tank.table, m_vy);
    if (r.output)
        m_hy = *r.output;
    return r.result;
}

QString velktankRdqn::getVp()
{
    Lookup r = lookupPressure(m_tank.pressure, m_hy);
    if (r.output)
        m_vp = *r.output;
    return r.result;
}

QString velktankRdqn::getVals(const QString& H, const QString& Hs, int16_t intCmm)
{
    const auto failed = [](const QString& result) { return result.contains(QStringLiteral("错误")); };
    m_vy.clear();
    m_vw.clear();
    m_vp.clear();
    QString remarks;

    // Free water: layers "a" (bottom to a) or "a-b" (a to b), separated by "/".
    if (Hs.isEmpty()) {
        m_vw = QStringLiteral("0");
    } else {
        double base = 0;
        QString digits;
        const auto waterLookup = [&]() {
            m_hy = text::numberText(finite(text::val(digits) * intCmm));
            const QString r = getV();
            if (!r.isEmpty())
                remarks += QStringLiteral("\n明水：") + r;
            return !failed(r);
        };
        const auto addLayer = [&]() {
            m_vw = text::numberText(finite(text::val(m_vw) + std::fabs(text::val(m_vy) - base)));
        };
        for (const QChar c : Hs) {
            if (c == QLatin1Char('-')) {
                if (!waterLookup())
                    return remarks;
                digits.clear();
                base = text::clng(text::val(m_vy));
            } else if (c == QLatin1Char('/')) {
                if (!waterLookup())
                    return remarks;
                addLayer();
                digits.clear();
                base = 0;
            } else {
                digits += c;
            }
        }
        if (!digits.isEmpty()) {
            if (!waterLookup())
                return remarks;
            addLayer();
        }
    }

    // Level, or an ullage expression "tape-wet" from the reference height.
    QString level = H;
    const qsizetype dash = H.indexOf(QLatin1Char('-'));
    if (dash >= 0) {
        if (dash == 0 || dash == H.size() - 1)
            return remarks + QStringLiteral("\n总体积：空高表达式错误！");
        const int32_t tape = text::clng(text::val(QStringView(H).left(dash)) * intCmm);
        const int32_t wet = text::clng(text::val(QStringView(H).mid(dash + 1)) * intCmm);
        remarks += QStringLiteral("\n(下尺") + QString::number(tape) + QStringLiteral("mm浸尺")
            + QString::number(wet) + QStringLiteral("mm)");
        level = text::numberText(finite(text::val(m_tank.data.Hreference) - tape + wet));
    }
    m_hy = level;
    const QString volume = getV();
    if (!volume.isEmpty())
        remarks += QStringLiteral("\n总容积：") + volume;
    if (failed(volume))
        return remarks;
    const QString pressure = getVp();
    if (!pressure.isEmpty())
        remarks += QStringLiteral("\n静压力容积增大值：") + pressure;
    return remarks;
}

QString velktankRdqn::getAllTanksName(const QString& strKind)
{
    const bool all = strKind == QLatin1String("all") || strKind == QLatin1String("All")
        || strKind == QStringLiteral("全部");
    db::Connection* conn = threadConnection();
    if (!conn)
        throw text::VbError(3704);
    const auto names = readTanks(*conn, [&] { return enabledTankNames(*conn); });
    if (!names)
        throw raised(names.error());
    QString result = QStringLiteral(",");
    for (const auto& [name, pin] : *names) {
        bool qualifies = all;
        if (!qualifies && !pin.isNull()) {
            const QString product = pin.toString();
            qualifies = product.isEmpty() ? !strKind.isEmpty() : strKind.contains(product, Qt::CaseSensitive);
        }
        if (qualifies && !result.contains(QLatin1Char(',') + name + QLatin1Char(','), Qt::CaseSensitive))
            result += name + QLatin1Char(',');
    }
    return result;
}

QList<MemberHelp> velktankRdqn::members() const
{
    const QString method = QStringLiteral("method");
    const QString property = QStringLiteral("property");
    const QString readOnly = QStringLiteral("property (read only)");
    return {
        {QStringLiteral("getVals"), method,
         QStringLiteral("用参数H(液位或空高表达式)求Vy和Vp\r\n"
                        "    用参数Hs(可分层明水高)求Vs\r\n"
                        "    参数intCmm为H和Hs换算到毫米的系数(米intCmm=1000;分米intCmm=100;毫米intCmm=1)\r\n"
                        "    函数返回值为备注信息或错误信息。\r\n")},
        {QStringLiteral("getV"), method, QStringLiteral("已知Hy求Vy,返回错误信息,单位必须是毫米、升。")},
        {QStringLiteral("getAllTanksName"), method, QStringLiteral("返回盛装strKind油品的容器名称")},
        {QStringLiteral("getH"), method, QStringLiteral("已知Vy求Hy，返回错误信息。单位必须是毫米、升。")},
        {QStringLiteral("getVp"), method, QStringLiteral("已知Hy求Vp，返回错误信息。单位必须是毫米、升。")},
        {QStringLiteral("TankName"), property, QStringLiteral("当前容器名")},
        {QStringLiteral("WorkDate"), property, QStringLiteral("计量日期\"yyyy-m-d\"")},
        {QStringLiteral("Hy"), property, QStringLiteral("液位mm")},
        {QStringLiteral("Vy"), property, QStringLiteral("表载容积L")},
        {QStringLiteral("Hw"), property, QStringLiteral("明水高mm")},
        {QStringLiteral("Vw"), property, QStringLiteral("明水容积L")},
        {QStringLiteral("Vp"), property, QStringLiteral("表载静压力增大值L")},
        {QStringLiteral("Abstract"), readOnly, QStringLiteral("检定证书的摘要")},
        {QStringLiteral("Vmax"), readOnly, QStringLiteral("总容量L")},
        {QStringLiteral("Hreference"), readOnly, QStringLiteral("参照高度mm")},
        {QStringLiteral("HmaxUncertain"), readOnly, QStringLiteral("浮顶罐不确定区域上限毫米")},
        {QStringLiteral("HminUncertain"), readOnly, QStringLiteral("浮顶罐不确定区域下限毫米")},
        {QStringLiteral("FloatLid"), readOnly, QStringLiteral("浮顶重量kg")},
        {QStringLiteral("OilType"), readOnly, QStringLiteral("油品")},
        {QStringLiteral("TankShell"), readOnly, QStringLiteral("是否保温，值只有两个：有保温=\"保温\"；无保温=\"\"")},
        {QStringLiteral("Hmax"), readOnly, QStringLiteral("容器最大液位mm")},
        {QStringLiteral("HmaxSafety"), readOnly, QStringLiteral("安全液位上限mm")},
        {QStringLiteral("HminSafety"), readOnly, QStringLiteral("安全液位下限mm")},
        {QStringLiteral("DateA"), readOnly, QStringLiteral("检定日期")},
        {QStringLiteral("DateZ"), readOnly, QStringLiteral("有效截止日期")},
        {QStringLiteral("vision"), readOnly, QString()},
    };
}

} // namespace gaugetab
