#pragma once
// The base of the X tests that run velk6 as its own process on a desk of
// their own: a scratch folder with a fresh program folder and a document in
// it, an X server of its own with its window manager, velk6 started there
// with its probe, and what these tests do on it again and again (a click on
// a cell, a menu item or a box's button; a window of velk6 or of a
// companion found; the dialog log read; the screen kept when a test fails).
//
// Every wait is for a condition, within the limits of xsession.h.
#include "tests/velk6/realinput/batchdocument.h"
#include "tests/velk6/realinput/x11test.h"
#include "tests/velk6/realinput/xsession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace realinput {

// A JSON answer on one line, for a failure's message.
inline QString compact(const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

// What a test of velk6 on a desk of its own holds (the scratch folder, the
// program folder and document made in it, the X session, velk6's probe and
// its process) and the steps it takes there.
class Velk6Desk {
public:
    // The environment that makes every companion velk6 starts answer on
    // velk6's probe name followed by its own program name (see companion()).
    static QProcessEnvironment companionsProbed();

protected:
    // ---- the desk ------------------------------------------------------------

    // A fresh program folder under the scratch folder's program/ (its options
    // the shipped ones) and an empty docs/ beside it.
    void makeProgramFolder();
    // The program folder and a document of `batches` batches, docs/批次.rcdf
    // (see makeBatchDocument for `firstNote` and `more`).
    void makeDesk(int batches, const QString& firstNote = {}, const MoreInDocument& more = {});
    // The X server at this screen size, with keys of their own for the
    // characters outside ASCII in `typed`.
    void startX(QSize screen, const QString& typed = {});
    // velk6's stored settings on this desk (velkx.ini in the desk's home)
    // written as `ini`.
    void storeVelk6Settings(const QByteArray& ini) const;
    // velk6 of the program folder started on the X display with the document
    // (none when it is empty), until it shows a window; `more`: variables of
    // its environment besides.
    void startVelk6(const QProcessEnvironment& more = {});
    // The document's `rows` rows shown, no box up, and the main window placed
    // by the window manager (a click then lands where it was aimed).
    void showDocument(int rows);
    // The screen when the current test has failed, into the probe plugin's
    // build folder as <test program>-<test>-<width>.png, named on stderr.
    void grabOnFailure() const;
    // At a test's end: the screen kept when it failed, and velk6 ended when
    // it still runs.
    void endVelk6();

    // ---- input ---------------------------------------------------------------

    // A click in the middle of r, which must not be empty.
    void clickAt(const QRect& r) const;
    // Menu items (by their object names) clicked level by level, once each
    // is shown and enabled.
    void menu(const QStringList& path) const;
    // The grid's cell clicked, and current.
    void clickCell(int row, int col) const;
    // The entry bar's cell of this caption clicked, and holding the focus.
    void clickEntry(const QString& caption) const;
    // A right click on the grid's cell, where it holds still: the cell menu
    // opens with the cell's row current, and Esc closes it (`shot`: the
    // screen kept as grab() keeps it while the menu is up).
    void expectCellMenuOnRightClick(int row, int col, const QString& shot = {}) const;
    // In the print dialog with the keys: Alt+N to its list of tasks, the
    // list opened by a click and `task` clicked in it; the list closed.
    void choosePrintTask(const QString& task) const;
    // The button of the modal box of `p` whose caption (without "&") begins
    // with `caption`, clicked where it holds still.
    void clickBoxButton(const QString& caption) const { clickBoxButton(m_probe, caption); }
    void clickBoxButton(const Probe& p, const QString& caption) const;

    // ---- what shows ----------------------------------------------------------

    // The probe of a companion started by velk6 (see companionsProbed()).
    Probe companion(const QString& program) const { return Probe(m_probe.socket() + u'.' + program); }
    // The window of the program of `p` whose object name is `name` (empty
    // when none shows).
    static QJsonObject windowNamed(const Probe& p, const QString& name);
    QJsonObject windowNamed(const QString& name) const { return windowNamed(m_probe, name); }
    // The index of the grid's column with this caption (a failure and 1 when
    // there is none).
    int column(const QString& caption) const;
    // Where the grid's cell stands once it holds still, on the screen or off
    // the grid's rows when it is scrolled out of view (empty when no grid
    // shows).
    QRect cellRect(int row, int col) const;
    // The boxes of velk6 standing whose texts hold `text` (the main window,
    // their owner, holds their texts too).
    QJsonArray boxesSaying(const QString& text) const;
    // How often the program folder's dialog log holds `text`.
    int logged(const QString& text) const;
    // What the window manager and the program wrote on a window of the probe's
    // answers (xprop's lines of these properties).
    QString windowProperties(const QJsonObject& window, const QStringList& properties) const;
    // Whether the window manager holds this window (a probe's window facts)
    // as the active one, the one its own keys (Alt+F4) act on; the program's
    // own focus can come before the window manager's.
    bool windowManagerFocuses(const QJsonObject& window) const;
    // The screen into $VELK_GRAB_DIR as <name>-<width>.png, when that is set.
    void grab(const QString& name) const;

    // The scratch folder first: the probe's socket lies in it.
    QTemporaryDir m_dir;
    QString m_program;
    QString m_document;
    XSession m_x;
    Probe m_probe {m_dir.filePath(QStringLiteral("velk6.probe"))};
    QProcess m_velk6;
    QSize m_screen;
};

// The fixture of an X test on a desk of its own: `Test` is its GoogleTest
// base (by default one run at each screen size of its parameter).
template <class Test = testing::TestWithParam<QSize>>
class Velk6DeskTest : public Test, public Velk6Desk {
protected:
    static void SetUpTestSuite() { ensureCoreApplication(); }
    void TearDown() override { endVelk6(); }
};

} // namespace realinput
