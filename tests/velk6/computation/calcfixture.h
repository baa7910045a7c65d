#pragma once
// A private program folder with scripted message boxes, over the plain
// stand-ins of plainhosts.h.
#include "tests/velk6/computation/plainhosts.h"

#include "common/msgbox.h"
#include "platform/winui/programfolder.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace calctest {

// A program folder of its own (the dialog log goes there) and scripted boxes.
class ProgramFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        winui::setProgramFolder(dir.path());
        common::scriptAnswers({});
    }
    void TearDown() override
    {
        common::clearScript();
        winui::setProgramFolder({});
    }
    static QStringList boxTexts()
    {
        QStringList out;
        for (const common::ShownBox& b : common::shownBoxes())
            out << b.title + QLatin1Char('|') + b.text;
        return out;
    }
    QTemporaryDir dir;
};

} // namespace calctest
