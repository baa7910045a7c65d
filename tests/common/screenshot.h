#pragma once
// A window's picture against its reviewed reference PNG, with a tolerance
// for the small differences of font rendering: a pixel counts as different
// when a colour channel is off by more than channelTolerance, and the
// picture matches when at most maxDifferentShare of its pixels differ.
// With VELK_WRITE_REFERENCES=1 in the environment the picture is written as
// the new reference instead (look at it before committing it).
#include <QFile>
#include <QImage>
#include <QString>

#include <cstdlib>
#include <optional>

namespace testsupport {

struct ScreenshotMatch {
    bool matches = false;
    QString why;
};

inline ScreenshotMatch matchesReference(const QImage& shot, const QString& referencePath, int channelTolerance = 48,
                                        double maxDifferentShare = 0.005)
{
    if (qEnvironmentVariableIntValue("VELK_WRITE_REFERENCES") == 1) {
        const bool saved = shot.save(referencePath, "PNG");
        return {saved, saved ? QStringLiteral("written") : QStringLiteral("cannot write ") + referencePath};
    }
    QImage ref(referencePath);
    if (ref.isNull())
        return {false, QStringLiteral("no reference ") + referencePath};
    const QImage a = shot.convertToFormat(QImage::Format_RGB32);
    ref = ref.convertToFormat(QImage::Format_RGB32);
    if (a.size() != ref.size())
        return {false, QStringLiteral("size %1x%2, reference %3x%4")
                           .arg(a.width()).arg(a.height()).arg(ref.width()).arg(ref.height())};
    qint64 different = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(ref.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if (std::abs(qRed(p[x]) - qRed(q[x])) > channelTolerance || std::abs(qGreen(p[x]) - qGreen(q[x])) > channelTolerance
                || std::abs(qBlue(p[x]) - qBlue(q[x])) > channelTolerance)
                ++different;
    }
    const double share = double(different) / (double(a.width()) * a.height());
    return {share <= maxDifferentShare, QStringLiteral("%1% of the pixels differ").arg(share * 100, 0, 'f', 3)};
}

} // namespace testsupport
