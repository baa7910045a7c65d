#pragma once
// A private program folder, the equiplist message box with scripted answers,
// and one QApplication for the clipboard and the windows.
#include "common/msgbox.h"
#include "platform/text/gbk.h"
#include "platform/winui/programfolder.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace equiptest {

// The limit of a wait for the window's work after an input or its start (a
// long list filled in, a file read): it only bounds a failure, on any
// machine and under the sanitizers.
inline constexpr int kWaitMs = 60000;

inline QByteArray gbk(const char* utf8)
{
    return text::toGbk(QString::fromUtf8(utf8));
}

inline void ensureApp()
{
    if (!qApp) {
        static int argc = 1;
        static char name[] = "equiplist_test";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

class Folder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApp();
        ASSERT_TRUE(dir.isValid());
        winui::setProgramFolder(dir.path());
        common::setProfile(common::equiplistProfile());
        common::scriptAnswers({});
    }
    void TearDown() override
    {
        common::clearScript();
        winui::setProgramFolder(QString());
    }
    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
    void write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read(const QString& name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static QByteArray gbk(const char* utf8) { return equiptest::gbk(utf8); }
    // Answers for the next boxes: a button number, or an input text.
    static void answers(const QList<common::ScriptedAnswer>& a) { common::scriptAnswers(a); }
    static QStringList titles()
    {
        QStringList t;
        for (const auto& b : common::shownBoxes())
            t.append(b.title);
        return t;
    }

    QTemporaryDir dir;
};

} // namespace equiptest
