#pragma once
// The per-user settings store (application, section, key), in place of the
// registry's VB settings: one INI file per application under the user's
// config folder. Keys and sections match without regard to case and keep the
// spelling they were first written with; section names may hold blanks, dots
// and slashes. Programs that write one application's store at the same time
// each change it under the file's lock (text::lockedfile), so no change is
// lost; a change that cannot be written is reported, never passed over.
#include <QString>
#include <QList>
#include <QPair>

namespace winui::settings {

QString getSetting(const QString& app, const QString& section, const QString& key,
                   const QString& defaultValue = {});
// A value that is not a whole number reads as 0 (as VB's Val of a bad text).
int getSettingInt(const QString& app, const QString& section, const QString& key, int defaultValue);
// The outcome of a change of the store: error names the store's file and the
// system's reason when the change was not written.
struct Written {
    bool ok = false;
    QString error;
};
// A value equal to the one stored leaves the store's file untouched.
Written saveSetting(const QString& app, const QString& section, const QString& key, const QString& value);
// Several keys of one section in one change of the store (one write of its
// file, none when every value is already stored), as saveSetting of each in turn.
Written saveSettings(const QString& app, const QString& section, const QList<QPair<QString, QString>>& values);
// Every key and value of a section, in the order they were first written.
QList<QPair<QString, QString>> getAllSettings(const QString& app, const QString& section);
// Deletes a key, or the whole section when key is empty.
Written deleteSetting(const QString& app, const QString& section, const QString& key = {});

// One read of a section, for a caller that takes several of its keys: value
// and intValue answer as getSetting and getSettingInt would have at the read.
class Section {
public:
    Section() = default;
    explicit Section(QList<QPair<QString, QString>> items) : m_items(std::move(items)) {}
    QString value(const QString& key, const QString& defaultValue = {}) const;
    int intValue(const QString& key, int defaultValue) const;

private:
    QList<QPair<QString, QString>> m_items;
};
Section readSection(const QString& app, const QString& section);

// Tests: keep the store's files in this folder (empty: the user's config folder).
void setStoreFolder(const QString& folder);
QString storeFile(const QString& app);

} // namespace winui::settings
