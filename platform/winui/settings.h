#pragma once
// The per-user settings store (application, section, key), in place of the
// registry's VB settings: one INI file per application under the user's
// config folder. Keys and sections match without regard to case and keep the
// spelling they were first written with; section names may hold blanks, dots
// and slashes.
#include <QString>
#include <QList>
#include <QPair>

namespace winui::settings {

QString getSetting(const QString& app, const QString& section, const QString& key,
                   const QString& defaultValue = {});
// A value that is not a whole number reads as 0 (as VB's Val of a bad text).
int getSettingInt(const QString& app, const QString& section, const QString& key, int defaultValue);
void saveSetting(const QString& app, const QString& section, const QString& key, const QString& value);
// Every key and value of a section, in the order they were first written.
QList<QPair<QString, QString>> getAllSettings(const QString& app, const QString& section);
// Deletes a key, or the whole section when key is empty.
void deleteSetting(const QString& app, const QString& section, const QString& key = {});

// Tests: keep the store's files in this folder (empty: the user's config folder).
void setStoreFolder(const QString& folder);
QString storeFile(const QString& app);

} // namespace winui::settings
