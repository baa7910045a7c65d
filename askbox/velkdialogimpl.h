#pragma once
// The object behind askbox.velkDialog: its 31 properties and the dialogs.
#include "askbox/velkdialog.h"

#include <QHash>

namespace askbox {

class VelkDialog : public _velkDialog {
public:
    VelkDialog();

    QVariant get(const QString& name) const override;
    bool set(const QString& name, const QVariant& value) override;
    QStringList propertyNames() const override;

    bool ShowOpen() override { return showFile(false); }
    bool ShowSave() override { return showFile(true); }
    bool ShowPrint() override;
    bool ShowColor(const QString& strCustColor) override;
    bool ShowFont(QObject* obj) override;
    bool ShowFind() override;
    bool ShowReplace(const QString& strFind, const QString& strReplace) override;
    bool ShowPageSetup() override;
    bool BrowseForFolder(int32_t& hwndOwner, QString& sPrompt) override;

    void setRunner(std::shared_ptr<DialogRunner> runner) override { m_runner = std::move(runner); }

private:
    bool showFile(bool save);
    int32_t number(const char* name) const;
    QString text(const char* name) const;
    void put(const char* name, const QVariant& value);

    QHash<QString, QVariant> m_values;   // by lower-case name
    std::shared_ptr<DialogRunner> m_runner;
};

// The Qt dialogs (and askbox's own font, find and replace dialogs).
std::shared_ptr<DialogRunner> qtDialogRunner();

// Rounding of the font numbers: to the nearest integer, halves to the even one.
int roundHalfEven(double v);

} // namespace askbox
