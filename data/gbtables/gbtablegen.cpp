// Generates the GB/T 1885-1998 tables d1.dll .. d6.dll of the program folder
// from the standard's equations, and prints any of them as text for checking.
//
//   gbtablegen OUTDIR             write d1.dll .. d6.dll into OUTDIR
//   gbtablegen --print N [DIR]    print table dN.dll: read from DIR, or freshly
//                                 computed when no DIR is given
//
// GB/T 1885-1998 is ISO 91-2:1991: the 1980 Table 54A (crude oil) and 54B
// (products) equations referred to 20 °C. With rho15 in kg/m³:
//   alpha15 = K0/rho15² + K1/rho15 (+ A), by the band of rho15;
//   CTL15(t) = exp(-alpha15·dt·(1 + 0.8·alpha15·dt)), dt = t - 15 °C.
// The printed tables follow the intermediate roundings given below (half up),
// and so does this generator.
#include "velk6/computation/gbtablefile.h"
#include "velk6/computation/gbtables.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QTextStream>
#include <cmath>
#include <cstdio>

using namespace computation;

namespace {

double roundHalfUp(double v, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::floor(decimal15(v * scale) + 0.5) / scale;
}

// Thermal expansion coefficient at 15 °C, rho15 in kg/m³.
double alpha15(double rho15, bool crude)
{
    const double r2 = rho15 * rho15;
    if (crude)
        return 613.9723 / r2;
    if (rho15 < 770.5)
        return 346.4228 / r2 + 0.4388 / rho15;
    if (rho15 < 787.5)
        return -0.00336312 + 2680.3206 / r2;
    if (rho15 < 838.5)
        return 594.5418 / r2;
    return 186.9696 / r2 + 0.4862 / rho15;
}

double ctl15(double alpha, double t)
{
    const double dt = t - 15.0;
    return std::exp(-alpha * dt * (1.0 + 0.8 * alpha * dt));
}

// rho15 such that rho15 · CTL15(rho15, t) = rhoT; the band follows the current rho15.
double rho15From(double rhoT, double t, bool crude)
{
    double rho = rhoT;
    for (int i = 0; i < 200; ++i) {
        const double next = rhoT / ctl15(alpha15(rho, crude), t);
        if (std::fabs(next - rho) < 1e-10)
            return next;
        rho = next;
    }
    return rho;
}

// Table 59: rho20 × 10000 (g/cm³) for a glass-hydrometer reading (kg/m³) at t.
int32_t table59Cell(double reading, double t, bool crude)
{
    const double dt = t - 20.0;
    const double rhoT = roundHalfUp(reading * (1.0 - 0.000023 * dt - 0.00000002 * dt * dt), 2);
    const double rho15 = rho15From(rhoT, t, crude);
    const double ctl20 = roundHalfUp(ctl15(alpha15(rho15, crude), 20.0), 6);
    const double rho20 = roundHalfUp(rho15 * ctl20, 1);
    return int32_t(std::lround(rho20 * 10));
}

// Table 60: VCF20 × 10000 for rho20 (kg/m³) at t.
int32_t table60Cell(double rho20, double t, bool crude)
{
    const double rho15 = roundHalfUp(rho15From(rho20, 20.0, crude) * 2, 0) / 2;
    const double alpha = roundHalfUp(alpha15(rho15, crude), 7);
    const double ctlT = roundHalfUp(ctl15(alpha, t), 4);
    const double ctl20 = roundHalfUp(ctl15(alpha, 20.0), 4);
    return int32_t(std::lround(roundHalfUp(ctlT / ctl20, 4) * 10000));
}

// Table E3: thousandths of a barrel at 60 °F per metric tonne in air, rho15 in g/cm³.
int32_t tableE3Cell(double rho15, bool crude)
{
    const double ctl = ctl15(alpha15(rho15 * 1000, crude), 15.5556);
    const double barrels = 1000.0 / ((rho15 - 0.0011) * 0.158987294928 * ctl);
    return int32_t(std::floor(decimal15(barrels) + 0.5));
}

GbTable generate(GbTableId id)
{
    GbTable table(id);
    const GbGrid& g = table.grid();
    const bool crude = id == GbTableId::t59A || id == GbTableId::t60A || id == GbTableId::e3Crude;
    for (int s = 0; s < g.storedRows(); ++s) {
        const int row = g.firstStoredRow() + s;
        const double t = g.rowTemp(row) / 100.0;
        for (int c = 0; c < g.storedColumns(); ++c) {
            const double units = g.columnDensity(c);   // 0.0001 g/cm³
            int32_t v = 0;
            switch (id) {
            case GbTableId::t59A:
            case GbTableId::t59B: v = table59Cell(units / 10, t, crude); break;
            case GbTableId::t60A:
            case GbTableId::t60B: v = table60Cell(units / 10, t, crude); break;
            case GbTableId::e3Crude:
            case GbTableId::e3Products: v = tableE3Cell(units / 10000, crude); break;
            }
            table.setCell(row, c, v);
        }
    }
    return table;
}

QString fixed(double v, int decimals) { return QString::number(v, 'f', decimals); }

void print(const GbTable& table, QTextStream& out)
{
    const GbGrid& g = table.grid();
    const bool e3 = g.rows() == 1;
    out << "# " << gbTableFileName(g.id) << "  rows: temperature/°C, columns: density/(g/cm³)"
        << (e3 ? ", values: barrels per tonne\n" : ", values × 0.0001\n");
    if (e3) {
        for (int c = 0; c < g.storedColumns(); ++c)
            out << fixed(g.columnDensity(c) / 10000.0, 4) << '\t' << fixed(table.cell(0, c) / 1000.0, 3) << '\n';
        return;
    }
    out << "t\\rho";
    for (int c = 0; c < g.storedColumns(); ++c)
        out << '\t' << fixed(g.columnDensity(c) / 10000.0, 4);
    out << '\n';
    for (int s = 0; s < g.storedRows(); ++s) {
        const int row = g.firstStoredRow() + s;
        out << fixed(g.rowTemp(row) / 100.0, 2);
        for (int c = 0; c < g.storedColumns(); ++c)
            out << '\t' << table.cell(row, c);
        out << '\n';
    }
}

int usage()
{
    std::fprintf(stderr, "usage: gbtablegen OUTDIR | gbtablegen --print N [DIR]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() >= 2 && args[0] == QLatin1String("--print")) {
        bool ok = false;
        const int n = args[1].toInt(&ok);
        if (!ok || n < 1 || n > int(gbGrids.size()))
            return usage();
        const auto id = GbTableId(n);
        GbTable table;
        if (args.size() >= 3) {
            GbTableLoad load = GbTableLoad::readFile(id, QDir(args[2]).filePath(gbTableFileName(id)));
            if (!load.ok()) {
                std::fprintf(stderr, "%s\n", qPrintable(load.error));
                return 1;
            }
            table = std::move(load.table);
        } else {
            table = generate(id);
        }
        QTextStream out(stdout);
        print(table, out);
        return 0;
    }
    if (args.size() != 1)
        return usage();

    const QDir dir(args[0]);
    if (!dir.mkpath(QStringLiteral(".")))
        return 1;
    for (const GbGrid& g : gbGrids) {
        QSaveFile file(dir.filePath(gbTableFileName(g.id)));
        if (!file.open(QIODevice::WriteOnly) || file.write(generate(g.id).encode()) < 0 || !file.commit()) {
            std::fprintf(stderr, "gbtablegen: %s: %s\n", qPrintable(file.fileName()), qPrintable(file.errorString()));
            return 1;
        }
    }
    return 0;
}
