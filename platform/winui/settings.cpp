#include "platform/winui/settings.h"

#include "platform/text/lockedfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <functional>

namespace winui::settings {
namespace {

// One application's store: sections and keys in first-written order; names
// compare without regard to case.
struct Store {
    struct Section {
        QString name;
        QList<QPair<QString, QString>> items;
    };
    QList<Section> sections;

    Section* find(const QString& name)
    {
        for (Section& s : sections)
            if (s.name.compare(name, Qt::CaseInsensitive) == 0)
                return &s;
        return nullptr;
    }
};

QString& folderOverride()
{
    static QString folder;
    return folder;
}

QString escape(const QString& v)
{
    QString out;
    out.reserve(v.size());
    for (QChar c : v) {
        if (c == QLatin1Char('\\')) out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n')) out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r')) out += QLatin1String("\\r");
        else out += c;
    }
    return out;
}

QString unescape(QStringView v)
{
    QString out;
    out.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] == QLatin1Char('\\') && i + 1 < v.size()) {
            const QChar n = v[++i];
            out += n == QLatin1Char('n') ? QChar('\n') : n == QLatin1Char('r') ? QChar('\r') : n;
        } else {
            out += v[i];
        }
    }
    return out;
}

Store parse(const QByteArray& bytes)
{
    Store store;
    const QString all = QString::fromUtf8(bytes);
    Store::Section* current = nullptr;
    for (const QString& raw : all.split(QLatin1Char('\n'))) {
        const QString line = raw.endsWith(QLatin1Char('\r')) ? raw.chopped(1) : raw;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = unescape(QStringView(line).mid(1, line.size() - 2));
            current = store.find(name);
            if (!current) {
                store.sections.append({name, {}});
                current = &store.sections.last();
            }
        } else if (current) {
            qsizetype eq = -1;
            for (qsizetype i = 0; i < line.size(); ++i) {
                if (line[i] == QLatin1Char('\\')) { ++i; continue; }
                if (line[i] == QLatin1Char('=')) { eq = i; break; }
            }
            if (eq > 0)
                current->items.append({unescape(QStringView(line).left(eq)),
                                       unescape(QStringView(line).mid(eq + 1))});
        }
    }
    return store;
}

QByteArray serialize(const Store& store)
{
    QString out;
    for (const auto& s : store.sections) {
        if (s.items.isEmpty())
            continue;
        out += QLatin1Char('[') + escape(s.name) + QLatin1String("]\n");
        for (const auto& kv : s.items) {
            QString key = escape(kv.first);
            key.replace(QLatin1Char('='), QLatin1String("\\="));
            out += key + QLatin1Char('=') + escape(kv.second) + QLatin1Char('\n');
        }
    }
    return out.toUtf8();
}

Store load(const QString& app)
{
    return parse(text::lockedfile::read(storeFile(app)).bytes);
}

// Changes the store under its lock: change edits the store as read and says
// whether anything changed.
Written change(const QString& app, const std::function<bool(Store&)>& change)
{
    const QString file = storeFile(app);
    const QString folder = QFileInfo(file).absolutePath();
    Written w;
    if (!QDir().mkpath(folder)) {
        w.error = QStringLiteral("设置无法保存，不能建立文件夹：") + folder;
        return w;
    }
    const text::lockedfile::EditResult r = text::lockedfile::edit(file, [&](const text::lockedfile::Content& c) {
        Store store = parse(c.bytes);
        return change(store) ? text::lockedfile::Change::write(serialize(store)) : text::lockedfile::Change::keep();
    });
    w.ok = r.ok;
    if (!r.ok)
        w.error = QStringLiteral("设置无法保存：") + file + QStringLiteral("（") + r.error + QStringLiteral("）");
    return w;
}

} // namespace

void setStoreFolder(const QString& folder)
{
    folderOverride() = folder;
}

QString storeFile(const QString& app)
{
    QString folder = folderOverride();
    if (folder.isEmpty())
        folder = qEnvironmentVariable("VELK_SETTINGS_FOLDER");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                 + QLatin1String("/velk");
    QString safe = app.toLower();  // application names match without regard to case too
    safe.replace(QLatin1Char('/'), QLatin1Char('_'));
    return folder + QLatin1Char('/') + safe + QLatin1String(".ini");
}

QString Section::value(const QString& key, const QString& defaultValue) const
{
    for (const auto& kv : m_items)
        if (kv.first.compare(key, Qt::CaseInsensitive) == 0)
            return kv.second;
    return defaultValue;
}

int Section::intValue(const QString& key, int defaultValue) const
{
    const QString v = value(key, QString::number(defaultValue));
    bool ok = false;
    const int n = v.trimmed().toInt(&ok);
    return ok ? n : 0;
}

Section readSection(const QString& app, const QString& section)
{
    return Section(getAllSettings(app, section));
}

QString getSetting(const QString& app, const QString& section, const QString& key,
                   const QString& defaultValue)
{
    return readSection(app, section).value(key, defaultValue);
}

int getSettingInt(const QString& app, const QString& section, const QString& key, int defaultValue)
{
    return readSection(app, section).intValue(key, defaultValue);
}

namespace {

// Puts key = value into the section (made when missing); false when the
// store already held that value.
bool put(Store& store, const QString& section, const QString& key, const QString& value)
{
    Store::Section* s = store.find(section);
    if (!s) {
        store.sections.append({section, {}});
        s = &store.sections.last();
    }
    for (auto& kv : s->items) {
        if (kv.first.compare(key, Qt::CaseInsensitive) == 0) {
            // A value the store already holds leaves its file as it is:
            // no rewrite, no flush.
            if (kv.second == value)
                return false;
            kv.second = value;
            return true;
        }
    }
    s->items.append({key, value});
    return true;
}

} // namespace

Written saveSetting(const QString& app, const QString& section, const QString& key, const QString& value)
{
    return change(app, [&](Store& store) { return put(store, section, key, value); });
}

Written saveSettings(const QString& app, const QString& section, const QList<QPair<QString, QString>>& values)
{
    return change(app, [&](Store& store) {
        bool changed = false;
        for (const auto& [key, value] : values)
            changed = put(store, section, key, value) || changed;
        return changed;
    });
}

QList<QPair<QString, QString>> getAllSettings(const QString& app, const QString& section)
{
    Store store = load(app);
    if (Store::Section* s = store.find(section))
        return s->items;
    return {};
}

Written deleteSetting(const QString& app, const QString& section, const QString& key)
{
    return change(app, [&](Store& store) {
        for (qsizetype i = 0; i < store.sections.size(); ++i) {
            auto& s = store.sections[i];
            if (s.name.compare(section, Qt::CaseInsensitive) != 0)
                continue;
            if (key.isEmpty()) {
                store.sections.removeAt(i);
            } else {
                for (qsizetype j = 0; j < s.items.size(); ++j)
                    if (s.items[j].first.compare(key, Qt::CaseInsensitive) == 0)
                        s.items.removeAt(j--);
            }
            return true;
        }
        return false;
    });
}

} // namespace winui::settings
