// The print dialog, the box its hint panel raises, the print-task editor and
// the sort dialog are fixed dialogs: on an X server with a window manager (openbox), at
// 1024x768 and 1280x1024, each window opened by real keys and clicks has a
// title bar with the close button alone. What is read is the window
// manager's own view of each window (xprop): the actions it allows, and the
// size the program asks for.
#include "tests/common/filebytes.h"
#include "tests/common/jetsamples.h"
#include "tests/velk6/realinput/velk6desk.h"

#include <QRegularExpression>

#include <optional>

#include <gtest/gtest.h>

using namespace realinput;

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

// What the window manager and the program wrote on one window.
struct WindowManagerView {
    QStringList allowed;          // _NET_WM_ALLOWED_ACTIONS, without the prefix
    QSize minimum, maximum;       // WM_NORMAL_HINTS
    std::optional<uint> motifFunctions;  // _MOTIF_WM_HINTS, when it names them
    QString raw;
};

class FixedDialogsX11 : public Velk6DeskTest<> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(makeDesk(3));
        ASSERT_NO_FATAL_FAILURE(startX(GetParam()));
        ASSERT_NO_FATAL_FAILURE(startVelk6());
        ASSERT_NO_FATAL_FAILURE(showDocument(3));
    }

    // The modal window once its class name ends with `cls` (or its title
    // is `title`) and it has the keys; its facts.
    QJsonObject waitForModal(const QString& cls, const QString& title = {})
    {
        QJsonObject last;
        const QJsonObject modal = m_probe.modalWithKeys(
            [&](const QJsonObject& m) {
                return title.isEmpty() ? m.value(s("class")).toString().endsWith(cls) : m.value(s("title")).toString() == title;
            },
            &last);
        EXPECT_FALSE(modal.isEmpty()) << "no window " << cls.toStdString() << title.toStdString() << " with the keys; in front: "
                                      << compact(last).toStdString();
        return modal;
    }

    // The window manager's view of a window, once it has taken it on.
    WindowManagerView viewOf(const QJsonObject& window)
    {
        WindowManagerView v;
        const QString id = window.value(s("window")).toString();
        EXPECT_FALSE(id.isEmpty() || id == s("0")) << "the probe named no native window";
        waitFor([&] {
            v.raw = windowProperties(window, {s("_NET_WM_ALLOWED_ACTIONS"), s("WM_NORMAL_HINTS"), s("_MOTIF_WM_HINTS"),
                                              s("_NET_WM_WINDOW_TYPE")});
            return v.raw.contains(s("_NET_WM_ACTION_CLOSE")) || v.raw.contains(s("_NET_WM_ACTION_MOVE"));
        });
        for (const QString& line : v.raw.split(u'\n')) {
            if (line.startsWith(s("_NET_WM_ALLOWED_ACTIONS")))
                for (QString a : line.section(u'=', 1).split(u',', Qt::SkipEmptyParts))
                    v.allowed << a.trimmed().remove(s("_NET_WM_ACTION_"));
            static const QRegularExpression size(s("program specified (minimum|maximum) size: (\\d+) by (\\d+)"));
            if (const auto m = size.match(line); m.hasMatch())
                (m.captured(1) == s("minimum") ? v.minimum : v.maximum) = QSize(m.captured(2).toInt(), m.captured(3).toInt());
            if (line.startsWith(s("_MOTIF_WM_HINTS"))) {
                const QStringList values = line.section(u'=', 1).split(u',');
                bool ok = false;
                if (values.size() >= 2 && (values[0].trimmed().toUInt(&ok, 16) & 1) && ok)
                    v.motifFunctions = values[1].trimmed().toUInt(nullptr, 16);
            }
        }
        return v;
    }

    // A fixed dialog as the window manager sees it: it may be closed and
    // moved, never minimised, maximised or resized, and its least and
    // greatest sizes are one.
    void expectFixedDialog(const QJsonObject& window, const char* what)
    {
        const WindowManagerView v = viewOf(window);
        SCOPED_TRACE(std::string(what) + "\n" + v.raw.toStdString());
        EXPECT_TRUE(v.allowed.contains(s("CLOSE")));
        EXPECT_TRUE(v.allowed.contains(s("MOVE")));
        for (const char* never : {"MINIMIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT", "RESIZE"})
            EXPECT_FALSE(v.allowed.contains(s(never))) << never;
        EXPECT_TRUE(v.minimum.isValid());
        EXPECT_EQ(v.minimum, v.maximum);
        // What the program asks of every window manager: no minimise (8) or
        // maximise (16) function.
        ASSERT_TRUE(v.motifFunctions.has_value());
        EXPECT_EQ(*v.motifFunctions & 0x18u, 0u);
    }

};

} // namespace

// Ctrl+P opens the print dialog; a click on its hint panel raises the
// 打印提示 box; Alt+A opens the print-task editor. Each is a fixed window
// with the close button alone, and each closes by its key.
TEST_P(FixedDialogsX11, ThePrintDialogItsBoxAndItsEditorCanOnlyBeClosedAndMoved)
{
    ASSERT_TRUE(m_x.key(s("ctrl+p")));
    const QJsonObject dialog = waitForModal(s("FormPrint"));
    ASSERT_FALSE(dialog.isEmpty());
    EXPECT_EQ(dialog.value(s("title")).toString(), s("打印报表"));
    expectFixedDialog(dialog, "the print dialog");
    grab(s("printdialog"));

    const QJsonObject hint = m_probe.widget(s("Label2"));
    ASSERT_FALSE(hint.isEmpty()) << "the hint panel is not shown";
    ASSERT_TRUE(m_x.click(rectOf(hint.value(s("rect")))));
    const QJsonObject box = waitForModal(QString(), s("打印提示"));
    ASSERT_FALSE(box.isEmpty());
    expectFixedDialog(box, "the hint's box");
    grab(s("printdialog-box"));
    ASSERT_TRUE(m_x.key(s("Return")));
    waitForModal(s("FormPrint"));

    ASSERT_TRUE(m_x.key(s("alt+a")));
    const QJsonObject editor = waitForModal(s("FormPrintA"));
    ASSERT_FALSE(editor.isEmpty());
    expectFixedDialog(editor, "the print-task editor");
    grab(s("printdialog-editor"));
    ASSERT_TRUE(m_x.key(s("Escape")));
    waitForModal(s("FormPrint"));

    ASSERT_TRUE(m_x.key(s("Escape")));
    EXPECT_TRUE(waitFor([&] { return m_probe.modal().isEmpty(); })) << "Esc left the print dialog up";
}

// The toolbar's 排序 opens the sort dialog, a tool window beside the grid:
// it too can only be closed and moved, at its full size and at the size of
// its title bar once the grid has the focus.
TEST_P(FixedDialogsX11, TheSortDialogCanOnlyBeClosedAndMoved)
{
    const QJsonObject button = m_probe.action(s("排序"));
    ASSERT_TRUE(button.value(s("shown")).toBool()) << "no 排序 on the toolbar";
    ASSERT_TRUE(m_x.click(rectOf(button.value(s("rect")))));
    QJsonObject sort;
    ASSERT_TRUE(waitFor([&] {
        for (const QJsonValue& w : m_probe.windows().value(s("windows")).toArray())
            if (w.toObject().value(s("class")).toString().endsWith(s("FormSor")))
                sort = w.toObject();
        return !sort.isEmpty();
    })) << "排序 opened no sort dialog";
    expectFixedDialog(sort, "the sort dialog");
    grab(s("sortdialog"));

    // A click on the grid, where the cell stays once the dialog is placed:
    // the dialog shrinks to its title bar, still fixed.
    ASSERT_NO_FATAL_FAILURE(clickAt(cellRect(0, 1)));
    ASSERT_TRUE(waitFor([&] { return viewOf(sort).maximum.height() < 60; })) << viewOf(sort).raw.toStdString();
    expectFixedDialog(sort, "the sort dialog shrunk");
    grab(s("sortdialog-shrunk"));
}

// 还原 of a record whose saved document the Windows system wrote over: while
// its Jet image is read (the program folder's reader here never ends by
// itself) the reading box shows, a fixed dialog with the close button alone,
// its text and its 取消 and no other button. A click on 取消 ends the
// reading: the box goes and no other comes.
TEST_P(FixedDialogsX11, TheReadingBoxIsAPlainDialogWithItsCancel)
{
    const auto header = db::readContainerHeader(m_program + QStringLiteral("/rcdf.modl"));
    ASSERT_TRUE(header);
    testfiles::writeBytes(m_document, header->headerCopyBytes() + jetsamples::bytes("flowmeter-jet4.mdb"));
    ASSERT_TRUE(jetsamples::putStalledReader(m_program));
    ASSERT_NO_FATAL_FAILURE(clickAt(cellRect(0, 1)));
    ASSERT_NO_FATAL_FAILURE(menu({s("Edit_编辑"), s("Edit_还原")}));

    const QJsonObject box = waitForModal(s("QProgressDialog"));
    ASSERT_FALSE(box.isEmpty());
    EXPECT_EQ(box.value(s("title")).toString(), s("还原"));
    expectFixedDialog(box, "the reading box");
    const QJsonArray buttons = box.value(s("buttons")).toArray();
    ASSERT_EQ(buttons.size(), 1) << compact(box).toStdString();
    EXPECT_EQ(buttons[0].toObject().value(s("text")).toString(), s("取消"));
    grab(s("readingbox"));

    ASSERT_NO_FATAL_FAILURE(clickAt(rectOf(buttons[0].toObject().value(s("rect")))));
    EXPECT_TRUE(waitFor([&] { return m_probe.modal().isEmpty(); })) << "取消 left a box up";
    EXPECT_EQ(m_probe.grid().value(s("rows")).toInt(), 3);
}

INSTANTIATE_TEST_SUITE_P(Screens, FixedDialogsX11, testing::Values(QSize(1024, 768), QSize(1280, 1024)), screenName);
