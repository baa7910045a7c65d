// Writes the demo tank database tkdt6.tkb: five tanks of a depot with the
// capacity tables their calibration would give, computed from the shell.
//
//   1#罐  fixed-roof tank, 5000 m³, diesel; a void earlier row
//   2#罐  external floating-roof tank, 20000 m³, crude, insulated: roof
//         weight and critical zone, a hydrostatic correction table
//   3#罐  internal floating-roof tank, 3000 m³, gasoline: two calibration
//         periods
//   4#罐  1000 m³ gasoline tank filed with a summary table
//   5#罐  800 m³ diesel tank whose calibration has expired
//
// Beside it, in the same folder, the other vessels a record can measure:
//   长江油588_1舱 .. _3舱.cc.dat  compartment tables of the tanker 长江油588,
//         levels every 0.1 m at four trims
//   gxdat.dat  the pipeline 1#管线 (1250 m, inner diameter 0.305 m, crude)
//
// Usage: tankdemo_gen <path of tkdt6.tkb>
#include "gaugetab/tankdb.h"
#include "gaugetab/tankpack.h"
#include "platform/text/gbk.h"

#include <QChar>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>

using namespace gaugetab;

namespace {

struct Course {
    double height;     // mm
    double diameter;   // inner diameter, mm
};

// Internal parts that take room from the liquid between two levels.
struct Deadwood {
    double from, to;   // mm above the dip plate
    double area;       // m²
};

struct Shell {
    double bottom;     // litres below the dip plate
    std::vector<Course> courses;
    std::vector<Deadwood> deadwood;

    // Liquid section at a level, m² (1 m² over 1 mm holds 1 L).
    double section(double h) const
    {
        double top = 0;
        double diameter = courses.back().diameter;
        for (const Course& c : courses) {
            top += c.height;
            if (h < top) {
                diameter = c.diameter;
                break;
            }
        }
        const double r = diameter / 2000.0;
        double area = std::numbers::pi * r * r;
        for (const Deadwood& d : deadwood) {
            if (h >= d.from && h < d.to)
                area -= d.area;
        }
        return area;
    }

    // Volume at every millimetre from 0 to maxHeight, whole litres.
    std::vector<int64_t> volumes(int maxHeight) const
    {
        std::vector<int64_t> v;
        v.reserve(size_t(maxHeight) + 1);
        double litres = bottom;
        v.push_back(std::llround(litres));
        for (int h = 1; h <= maxHeight; ++h) {
            litres += section(h - 0.5);
            v.push_back(std::llround(litres));
        }
        return v;
    }
};

std::vector<Course> courses(int count, double height, double diameter, double widening)
{
    std::vector<Course> c;
    for (int i = 0; i < count; ++i)
        c.push_back({height, diameter + widening * i});
    return c;
}

QString number(double v)
{
    return QString::number(v, 'f', 0);
}

// Points every `every` mm as "height,volume" items in units of the steps.
QString summaryText(const std::vector<int64_t>& volumes, int every, int hStep, int vStep)
{
    QStringList items;
    for (size_t h = 0; h < volumes.size(); h += size_t(every))
        items << number(double(h) / hStep) + QLatin1Char(',') + number(std::round(double(volumes[h]) / vStep));
    return items.join(QChar(4));
}

// Hydrostatic increase growing with the square of the level, every 500 mm.
QString hydrostaticText(int maxHeight, double atMax, int hStep)
{
    QStringList items;
    for (int h = 0; h <= maxHeight; h += 500) {
        const double v = atMax * double(h) * h / (double(maxHeight) * maxHeight);
        items << number(double(h) / hStep) + QLatin1Char(',') + number(std::round(v));
    }
    return items.join(QChar(4));
}

QDateTime day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

TankRow tank(const QString& name, const QString& msg, const QDateTime& from, const QDateTime& to, const Shell& shell,
             int maxHeight, double referenceHeight, const QString& product)
{
    const std::vector<int64_t> v = shell.volumes(maxHeight);
    TankRow r;
    r.tkname = name;
    r.msg = msg;
    r.dateA = from;
    r.dateZ = to;
    r.Vmax = QString::number(v.back());
    r.Hmax = QString::number(maxHeight);
    r.CZGD = number(referenceHeight);
    r.FD = QStringLiteral("0");
    r.FHmin = QStringLiteral("0");
    r.FHmax = QStringLiteral("0");
    r.Pin = product;
    r.sfHmin = QStringLiteral("500");
    r.sfHmax = number(maxHeight - 600.0);
    r.Vb1Mod = 1;
    r.Vb1 = encodePackedTable(v);
    r.Hb1Step = 1;
    r.Vb1Step = 1;
    r.Vb2Mod = 0;
    r.Hb2Step = 1;
    r.Vb2Step = 1;
    r.Vb2 = QString();
    return r;
}

void hydrostaticPoint(TankRow& r, int height, double millilitres)
{
    r.HdP = QString::number(height);
    r.VdP = number(millilitres);
}

std::vector<TankRow> demoTanks()
{
    std::vector<TankRow> rows;

    // 1#罐: fixed roof on a central column; heating coil near the bottom.
    const Shell t1{1860, courses(8, 1980, 20994, 2.2), {{150, 450, 0.62}, {0, 16000, 0.083}}};
    TankRow old1 = tank(QStringLiteral("1#罐"), QStringLiteral("1#拱顶罐 公称容量5000m³ 证书号JD2019-0577（已重新检定）"),
                        day(2019, 6, 10), day(2023, 6, 9), t1, 15800, 16050, QStringLiteral("柴油"));
    old1.enable = false;
    hydrostaticPoint(old1, 15000, 1440000);
    rows.push_back(old1);
    TankRow r1 = tank(QStringLiteral("1#罐"), QStringLiteral("1#拱顶罐 公称容量5000m³ 内径21.0m 证书号JD2023-0612"),
                      day(2023, 6, 15), day(2027, 6, 14), t1, 15800, 16050, QStringLiteral("柴油"));
    hydrostaticPoint(r1, 15000, 1460000);
    rows.push_back(r1);

    // 2#罐: external floating roof, insulated, crude oil; hydrostatic table.
    const Shell t2{5230, courses(9, 2000, 40482, 3.5), {{300, 700, 2.4}}};
    TankRow r2 = tank(QStringLiteral("2#罐"), QStringLiteral("2#外浮顶罐 公称容量20000m³ 内径40.5m 证书号JD2024-0148"),
                      day(2024, 3, 20), day(2028, 3, 19), t2, 17500, 18240, QStringLiteral("原油"));
    r2.FD = QStringLiteral("42600");
    r2.FHmin = QStringLiteral("1650");
    r2.FHmax = QStringLiteral("2100");
    r2.sfHmin = QStringLiteral("2200");
    r2.BaoWen = true;
    r2.Vb2Mod = 1;
    r2.Hb2Step = 100;
    r2.Vb2Step = 1;
    r2.Vb2 = hydrostaticText(17500, 7000, 100);
    hydrostaticPoint(r2, 17500, 7000000);
    rows.push_back(r2);

    // 3#罐: internal floating roof, calibrated twice.
    const Shell t3a{940, courses(8, 1875, 16002, 1.5), {{100, 380, 0.35}}};
    const Shell t3b{955, courses(8, 1875, 16005, 1.5), {{100, 380, 0.35}}};
    for (const auto& [shell, from, to, msg] :
         {std::tuple{t3a, day(2019, 4, 8), day(2023, 4, 7), QStringLiteral("3#内浮顶罐 公称容量3000m³ 证书号JD2019-0233")},
          std::tuple{t3b, day(2023, 4, 8), day(2027, 4, 7), QStringLiteral("3#内浮顶罐 公称容量3000m³ 证书号JD2023-0391")}}) {
        TankRow r3 = tank(QStringLiteral("3#罐"), msg, from, to, shell, 14600, 15120, QStringLiteral("汽油"));
        r3.FD = QStringLiteral("3200");
        r3.FHmin = QStringLiteral("1300");
        r3.FHmax = QStringLiteral("1500");
        hydrostaticPoint(r3, 14000, 520000);
        rows.push_back(r3);
    }

    // 4#罐: filed as a summary table, a point every metre (units 10 mm, 10 L).
    const Shell t4{420, courses(6, 1900, 10500, 1.0), {}};
    TankRow r4 = tank(QStringLiteral("4#罐"), QStringLiteral("4#拱顶罐 公称容量1000m³ 摘要容积表 证书号JD2024-0702"),
                      day(2024, 9, 2), day(2028, 9, 1), t4, 11000, 11480, QStringLiteral("汽油"));
    r4.Vb1Mod = 0;
    r4.Hb1Step = 10;
    r4.Vb1Step = 10;
    const std::vector<int64_t> v4 = t4.volumes(11000);
    r4.Vb1 = summaryText(v4, 1000, 10, 10);
    r4.Vmax = number(std::round(double(v4.back()) / 10) * 10);
    hydrostaticPoint(r4, 11000, 210000);
    rows.push_back(r4);

    // 5#罐: its certificate ran out; still filed and used with a warning.
    const Shell t5{310, courses(6, 1800, 8000, 1.0), {}};
    TankRow r5 = tank(QStringLiteral("5#罐"), QStringLiteral("5#拱顶罐 公称容量800m³ 证书号JD2020-0315"),
                      day(2020, 5, 1), day(2024, 4, 30), t5, 10400, 10850, QStringLiteral("柴油"));
    hydrostaticPoint(r5, 10000, 120000);
    rows.push_back(r5);
    return rows;
}

// A tanker's compartment: a prism of the given floor area whose trim by the
// stern tilts the liquid surface; the table holds the volume at each level
// (m, read at the sounding pipe near the aft bulkhead) and trim (m).
QByteArray cabinTable(double area, double length, double depth)
{
    const QList<double> trims{-0.5, 0.0, 0.5, 1.0};
    QList<double> levels;
    for (int i = 0; i <= int(std::lround(depth * 10)); ++i)
        levels << i / 10.0;
    QStringList lines;
    lines << QStringLiteral(" %1 ").arg(trims.size()) << QStringLiteral(" %1 ").arg(levels.size());
    for (double t : trims)
        lines << QString::number(t);
    for (double l : levels)
        lines << QString::number(l);
    const double shipLength = 160.0;
    for (double l : levels) {
        for (double t : trims) {
            // The surface slopes by trim / shipLength over the compartment;
            // the sounding point lies at its aft end.
            const double slope = t / shipLength;
            const double mean = l - slope * length / 2;
            const double v = std::max(0.0, std::min(mean, depth) * area);
            lines << QString::number(std::round(v * 1000) / 1000, 'f', 3);
        }
    }
    return text::toGbk(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path + QStringLiteral(".new"));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    std::error_code ec;
    std::filesystem::rename((path + QStringLiteral(".new")).toStdString(), path.toStdString(), ec);
    return !ec;
}

bool writeVessels(const QString& folder)
{
    struct Cabin {
        const char* name;
        double area, length, depth;
    };
    for (const Cabin& c : {Cabin{"1舱", 182.0, 14.0, 8.0}, Cabin{"2舱", 196.0, 15.0, 8.0}, Cabin{"3舱", 175.5, 13.5, 8.0}}) {
        const QString path = folder + QStringLiteral("/长江油588_") + QString::fromUtf8(c.name) + QStringLiteral(".cc.dat");
        if (!writeFile(path, cabinTable(c.area, c.length, c.depth)))
            return false;
    }
    const QChar sep(1);
    const QString pipe = QStringLiteral("1#管线") + sep + QStringLiteral("1250") + sep + QStringLiteral("0.305") + sep
                         + QStringLiteral("原油") + sep + sep;
    return writeFile(folder + QStringLiteral("/gxdat.dat"), text::toGbk(pipe + QStringLiteral("\r\n")));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tankdemo_gen <tkdt6.tkb>\n");
        return 2;
    }
    const QString target = QString::fromLocal8Bit(argv[1]);
    const QString temporary = target + QStringLiteral(".new");
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::remove(temporary);
    {
        db::Connection conn;
        if (auto st = conn.open(temporary, db::Connection::Mode::Create); !st) {
            std::fprintf(stderr, "tankdemo_gen: %s\n", qPrintable(st.message()));
            return 1;
        }
        if (auto st = createTankTable(conn); !st) {
            std::fprintf(stderr, "tankdemo_gen: %s\n", qPrintable(st.message()));
            return 1;
        }
        for (const TankRow& row : demoTanks()) {
            if (auto id = insertTankRow(conn, row); !id) {
                std::fprintf(stderr, "tankdemo_gen: %s\n", qPrintable(id.message()));
                return 1;
            }
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary.toStdString(), target.toStdString(), ec);
    if (ec) {
        std::fprintf(stderr, "tankdemo_gen: cannot write %s: %s\n", argv[1], ec.message().c_str());
        return 1;
    }
    if (!writeVessels(QFileInfo(target).absolutePath())) {
        std::fprintf(stderr, "tankdemo_gen: cannot write the compartment tables or gxdat.dat\n");
        return 1;
    }
    return 0;
}
