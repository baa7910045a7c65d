#pragma once
// LibreOffice run headless for the interchange tests: a temporary folder with a
// profile of its own, and conversions of workbooks (to .xlsx, or another
// format) in one batched run.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

struct LibreOfficeRun {
    static constexpr int kOfficeWaitMs = 1500 * 1000;
    QTemporaryDir dir;
    QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    QString failure;

    // Makes the folders below dir; false when LibreOffice is not installed.
    bool prepare(const QStringList& folders)
    {
        if (soffice.isEmpty())
            return false;
        for (const QString& f : folders)
            QDir(dir.path()).mkpath(f);
        return true;
    }
    QString profile() const { return dir.filePath(QStringLiteral("profile")); }

    // Converts the files into outDir; false, with `failure` set, when one does not come out.
    bool convert(const QStringList& files, const QString& outDir, const QString& format = QStringLiteral("xlsx"))
    {
        QProcess p;
        QStringList args = {QStringLiteral("--headless"), QStringLiteral("--norestore"),
                            QStringLiteral("-env:UserInstallation=file://") + profile(),
                            QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), outDir};
        p.start(soffice, args + files);
        // Bounds a run that hangs only: a loaded machine or the instrumented
        // build takes minutes for what takes seconds when idle.
        if (!p.waitForFinished(kOfficeWaitMs)) {
            failure = QStringLiteral("soffice did not finish");
            p.kill();
            return false;
        }
        for (const QString& f : files)
            if (!QFile::exists(outDir + u'/' + QFileInfo(f).completeBaseName() + u'.' + format)) {
                failure = QStringLiteral("soffice did not convert %1: %2").arg(f, QString::fromLocal8Bit(p.readAllStandardError()));
                return false;
            }
        return true;
    }
};

// A suite over one run kept in `shared`: the suite's SetUpTestSuite makes it; each
// test is skipped without LibreOffice and fails when the run did.
template <typename S, S*& shared>
class LibreOfficeSuite : public ::testing::Test {
protected:
    static void TearDownTestSuite()
    {
        delete shared;
        shared = nullptr;
    }
    void SetUp() override
    {
        if (shared->soffice.isEmpty())
            GTEST_SKIP() << "LibreOffice (soffice) is not installed";
        ASSERT_TRUE(shared->failure.isEmpty()) << shared->failure.toStdString();
    }
};
