/*
 * Reads and patches the binary record of the scrambled password, steps through a password change,
 * and computes the moving gradient of the password boxes. Reading and writing share fixed byte
 * offsets, which must change together. PasswordChange compares plain texts and scrambles the new
 * one only after it was entered twice alike.
 */
#include "planbay/permission.h"

#include "platform/text/seqfile.h"
#include "platform/text/syserror.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace planbay {

RecordRead readPermissionRecord(const QString& path)
{
    RecordRead r;
    QFile f(path);
    if (!f.exists()) {
        text::replaceFileAtomically(path, QByteArray(kRecordMinimum, '\0'));
        return r;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        // errno is copied at once, before another call can overwrite it.
        const int why = errno;
        r.readable = false;
        r.error = text::fileErrorReason(f, why);
        return r;
    }
    const QByteArray head = f.read(28);
    if (f.error() != QFileDevice::NoError) {
        const int why = errno;
        r.readable = false;
        r.error = text::fileErrorReason(f, why);
        return r;
    }
    const QByteArray chars = head.left(10);
    // Offset 11 is the low byte of the little-endian length, enough for 0 to 10. A head under 12
    // bytes has no length and gives an empty password.
    const int n = head.size() >= 12 ? quint8(head[11]) : 0;
    r.userPasswordText = QString::fromLatin1(chars.left(n));
    return r;
}

bool writePermissionRecord(const QString& path, const QString& userPasswordText, bool askAtStart, QString* error)
{
    QByteArray bytes;
    QFile f(path);
    if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly)) {
            const int why = errno;
            if (error)
                *error = text::fileErrorReason(f, why);
            return false;
        }
        bytes = f.readAll();
        if (f.error() != QFileDevice::NoError) {
            const int why = errno;
            if (error)
                *error = text::fileErrorReason(f, why);
            return false;
        }
        f.close();
    }
    // The padding also guarantees that the fixed offsets written below, up to byte 27, exist.
    if (bytes.size() < kRecordMinimum)
        bytes.append(QByteArray(kRecordMinimum - bytes.size(), '\0'));
    const QByteArray chars = userPasswordText.left(kMaxPassword).toLatin1();
    // Only the new characters are copied; a shorter password leaves the bytes behind it as they
    // were, and the length written next marks where it ends.
    std::copy(chars.begin(), chars.end(), bytes.begin());
    qToLittleEndian<qint32>(qint32(chars.size()), bytes.data() + 11);
    qToLittleEndian<qint16>(qint16(askAtStart ? 1 : 0), bytes.data() + 26);
    return text::replaceFileAtomically(path, bytes, error);
}

bool isPasswordChar(QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7E; }

QString PasswordChange::oldPrompt() { return QStringLiteral("请输入旧口令："); }
QString PasswordChange::newPrompt() { return QStringLiteral("请输入新口令(10字以内)："); }

PasswordChange::PasswordChange(const QString& userPasswordText, const common::passwords::KeyDigits& key)
    : m_key(key)
{
    // Holds the old password first and the new one from the second step on. Without an old
    // password the first step is skipped.
    m_candidate = common::passwords::unscrambleUserPassword(userPasswordText, key);
    m_prompt = m_candidate.isEmpty() ? newPrompt() : oldPrompt();
}

bool PasswordChange::confirm(const QString& entry)
{
    // The prompt text is the state, so rewording a prompt can change the path. Both the first
    // old-password prompt and its retry contain this phrase.
    if (m_prompt.contains(QStringLiteral("旧口令："))) {
        m_prompt = entry == m_candidate ? newPrompt() + u'\n' + QStringLiteral("空值可删除口令...")
                                        : QStringLiteral("错误！请重输旧口令：");
        return false;
    }
    if (m_prompt.contains(QStringLiteral("再次"))) {
        if (entry == m_candidate) {
            m_newText = common::passwords::scrambleUserPassword(entry, m_key);
            return true;
        }
        // This text matches neither test above, so the next entry is taken as a new password and
        // must be repeated again.
        m_prompt = QStringLiteral("两次输入不同,请重输新口令：");
        return false;
    }
    m_candidate = entry;
    m_prompt = QStringLiteral("请再次输入新口令：");
    return false;
}

QColor promptBaseColour(int phase, int level)
{
    const int a = 10 * level, b = 5 * level, c = 2 * level;
    switch (phase) {
    case 0: return QColor(0, 0, a);
    case 1: return QColor(a, 0, 0);
    case 2: return QColor(0, a, 0);
    case 3: return QColor(a, a, 0);
    case 4: return QColor(0, a, a);
    case 5: return QColor(a, 0, a);
    case 6: return QColor(c, b, a);
    case 7: return QColor(c, a, b);
    default: return QColor(a, b, c);
    }
}

QList<PromptBand> drawPrompt(PromptColourState& state, int heightTwips)
{
    QList<PromptBand> bands;
    const QColor base = promptBaseColour(((state.phase % 9) + 9) % 9, state.level);
    const int red = base.red(), green = base.green(), blue = base.blue();
    if (heightTwips > 0) {
        // The white share falls from 255 to 0 over the height in steps of 2 twips. For 1020 twips
        // s is -0.5: at y = 512 f is 127, at y = 1020 it is 0 and the base colour stands alone.
        const float s = -510.0f / float(heightTwips);
        float f = 255.0f;
        for (int y = 0; y <= heightTwips; y += 2) {
            const int e = int(std::nearbyint(f));
            const auto cap = [](int v) { return std::clamp(v, 0, 255); };
            bands << PromptBand{y, QColor(cap(red + e), cap(green + e), cap(blue + e))};
            f = f + s;
        }
    }
    // The phase changes at level 0, where every base colour is black, so no jump shows. Levels
    // then run 1 to 11 and back to 0, 22 ticks a phase; the largest component is 110.
    if (state.level < 1) {
        state.direction = 1;
        state.phase = (state.phase + 1) % 9;
    }
    if (state.level > 10)
        state.direction = -1;
    state.level += state.direction;
    return bands;
}

} // namespace planbay
