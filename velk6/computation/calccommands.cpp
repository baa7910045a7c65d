#include "velk6/computation/calccommands.h"

#include "velk6/computation/presetschemes.h"
#include "velk6/computation/recordscheme.h"
#include "velk6/computation/summarycalc.h"

#include "common/msgbox.h"
#include "common/schemefile.h"
#include "platform/text/vbconv.h"
#include "platform/winui/programfolder.h"
#include "velk6/program/optionstore.h"
#include "velk6/program/services.h"

#include <cstdlib>

namespace computation {

namespace {

const QChar LF(10);
constexpr int lockRow = 21;   // 记录锁定 of scheme 0

bool& method(velk6::OptionStore& o, int row, int scheme)
{
    return o.schemeMethods[std::size_t(velk6::OptionStore::element(row, scheme))];
}
bool& input(velk6::OptionStore& o, int row, int scheme)
{
    return o.schemeInputs[std::size_t(velk6::OptionStore::element(row, scheme))];
}

// schemeFunctions with its part 0 replaced; parts 1 to 3 stay, the four
// joined with Chr(3) between them.
QString withFirstPart(const QString& functions, const QString& part)
{
    QStringList parts = functions.split(QChar(3));
    while (parts.size() < 4)
        parts << QString();
    parts = parts.mid(0, 4);
    parts[0] = part;
    return parts.join(QChar(3));
}

QString part(const QString& functions, int index) { return functions.split(QChar(3)).value(index); }

void knowIt(QWidget* owner, const QString& text, const QString& title, int style = 16)
{
    common::myMsgBox(owner, text, title, style, QStringLiteral("知道了"));
}

} // namespace

void applySchemeFile(velk6::OptionStore& o, const QStringList& lines)
{
    common::takeIntoCurrentScheme(common::SchemeFile{lines}, o.schemeMethods, o.schemeInputs, o.optionTexts[21],
                                  o.optionTexts[32], o.optionTexts[41]);
}

CalcCommands::CalcCommands(CalcHost& host, CalcSeams seams) : m_host(host), m_seams(std::move(seams)) {}

bool CalcCommands::schemeLocked() const { return method(m_host.options(), lockRow, 0); }

void CalcCommands::refuseLocked()
{
    knowIt(m_host.mainWindow(), QStringLiteral("当前计算方案已锁定，若要执行其它方案，请到菜单“工具-选项”中解锁。"),
           QStringLiteral("计算"));
}

void CalcCommands::autoCalc()
{
    m_host.setAutoCalcEnabled(false);
    if (m_host.currentTable() != 0) {
        detailCalc(-1);
        return;
    }
    const QString& choice = m_host.options().optionTexts[16];
    // A refused or failed summary has told the user with its own box.
    (void)summaryCalc(int(text::val(choice.mid(0, 1))) - 1, int(text::val(choice.mid(1, 1))) - 1);
}

void CalcCommands::detailCalc(int index)
{
    velk6::OptionStore& o = m_host.options();
    for (;;) {
        if (m_host.entryBarLocked() && std::abs(m_host.editOrigin()) != 1) {
            knowIt(m_host.mainWindow(),
                   QStringLiteral("录入栏被锁定且录入栏有焦点时不能使用计算！") + LF + QStringLiteral("请让文档成为焦点再使用计算"),
                   QStringLiteral("明细计算"));
            return;
        }
        QString column = m_host.tableName();
        column.replace(QStringLiteral("明细"), QStringLiteral("号"));
        const std::optional<QVariant> field = m_host.currentField(column);
        const QString vessel = field && !field->isNull() ? field->toString() : QString();
        if (vessel.isEmpty() && std::abs(m_host.currentTable()) != 4) {
            common::myMsgBox(m_host.documentWindow(),
                             QStringLiteral("无法获取计量容器（设备）！请输入") + column + QStringLiteral("。"),
                             QStringLiteral("明细计算"), 16);
            return;
        }

        if (index >= 4) {
            if (index == 4)
                return;   // the separator before the scheme files
            if (schemeLocked()) {
                refuseLocked();
                return;
            }
            const QString caption = m_host.schemeItemCaption(index);
            const qsizetype colon = caption.indexOf(u'：');
            const QString name = colon < 0 ? QString() : caption.mid(colon + 1);
            if (!loadSchemeFile(name))
                return;
            if (m_seams.computeRecord)
                m_seams.computeRecord(name, 0);
            else
                velk6::hookMissing("CalcCommands::computeRecord");
            return;
        }

        if (index == -1) {
            if (schemeLocked()) {
                const QString answer = common::myMsgBox(
                    m_host.mainWindow(),
                    QStringLiteral("当前记录算法已被锁定,可执行当前被锁定的计算方案。") + LF + LF
                        + QStringLiteral("若要执行其它计算方案，请到菜单“工具-选项”中解锁。") + LF + LF,
                    QStringLiteral("自动计算"), 49, QStringLiteral("当前方案"));
                if (answer != QStringLiteral("1"))
                    return;
                index = 0;
                continue;
            }
            const int g = containerSchemeGroup(o.optionTexts[5], std::abs(m_host.currentTable()), vessel);
            if (g >= 3) {
                const QString answer = common::myMsgBox(
                    m_host.documentWindow(),
                    QStringLiteral("没找到设备“") + vessel + QStringLiteral("”的预设计算方案。") + LF
                        + QStringLiteral("确定使用“常用”计算方案吗？"),
                    QStringLiteral("自动计算"), 65, QStringLiteral("常用方案"));
                if (answer != QStringLiteral("1"))
                    return;
                index = 1;
            } else {
                index = g + 1;
            }
            continue;
        }

        if (index == 0) {
            // A Null opt does not stop it; one that cannot be read counts as empty.
            const std::optional<QVariant> opt = m_host.currentField(QStringLiteral("opt"));
            if (!opt || (!opt->isNull() && opt->toString().isEmpty())) {
                knowIt(m_host.documentWindow(),
                       QStringLiteral("当前计算方案为空。") + LF
                           + QStringLiteral("对于新建记录，建议使用“自动计算”，或尝试其它计算方案。"),
                       QStringLiteral("当前方案"));
                return;
            }
        } else {
            if (schemeLocked()) {
                refuseLocked();
                return;
            }
            copyPreset(index);
        }
        const QString caption = m_host.schemeItemCaption(index);
        const qsizetype paren = caption.indexOf(u'(');
        const QString name = paren < 0 ? caption : caption.left(paren);
        if (m_seams.computeRecord)
            m_seams.computeRecord(name, index);
        else
            velk6::hookMissing("CalcCommands::computeRecord");
        return;
    }
}

// The preset `scheme` becomes scheme 0, and its marker is set.
void CalcCommands::copyPreset(int scheme)
{
    velk6::OptionStore& o = m_host.options();
    for (int row = 1; row <= 22; ++row)
        method(o, row, 0) = method(o, row, scheme);
    for (int row = 0; row <= 13; ++row)
        input(o, row, 0) = input(o, row, scheme);
    o.optionTexts[21] = withFirstPart(o.optionTexts[21], part(o.optionTexts[21], scheme));
    QString& digits = o.optionTexts[32];
    setSchemeZeroDigits(digits, schemeZeroDigits(QStringView(digits).mid(scheme)));
    o.optionTexts[41] = o.optionTexts[std::size_t(41 + scheme)];
    method(o, 0, scheme) = true;
}

// Scheme 0 from the scheme file of that name; a file that cannot be read
// is refused and scheme 0 stays as it was.
bool CalcCommands::loadSchemeFile(const QString& name)
{
    if (!m_seams.readSchemeFile) {
        velk6::hookMissing("CalcCommands::readSchemeFile");
        return false;
    }
    const QString path = winui::programFile(name + QStringLiteral(".cp"));
    const SchemeFileRead read = m_seams.readSchemeFile(path);
    if (!read.refusal.isEmpty() || read.lines.size() < 41) {
        const QString text = read.refusal.isEmpty() ? QStringLiteral("计算方案文件不完整：") + LF + path : read.refusal;
        knowIt(m_host.mainWindow(), text, QStringLiteral("计算"));
        return false;
    }
    applySchemeFile(m_host.options(), read.lines);
    return true;
}

Flow CalcCommands::summaryCalc(int classIndex, int totalMode)
{
    QWidget* main = m_host.mainWindow();
    auto notSummarised = [this] {
        return m_host.mainBatch() + QStringLiteral(" 没有汇总：文档正被其他程序占用，汇总记录没有写入，请稍后再汇总。");
    };
    if (m_host.entryBarLocked() && std::abs(m_host.editOrigin()) != 1) {
        knowIt(main, QStringLiteral("录入栏被锁定且录入栏有焦点时不能使用计算！") + LF + QStringLiteral("请先选择一条记录再使用计算"),
               QStringLiteral("汇总"));
        return Flow::stop;
    }
    m_host.setPanelText(1, QString());
    const bool summaryTable = m_host.currentTable() == 0;
    const QString title = summaryTable ? QStringLiteral("汇总求和") : m_host.tableName() + QStringLiteral("自动汇总");
    if (summaryTable) {
        const std::optional<QVariant> key = m_host.currentField(QStringLiteral("汇总号"));
        if (!key || key->toString() != m_host.mainBatch()) {
            m_host.clearBatchSummary();
            if (!m_host.showSummaryTableAndWait()) {
                m_host.setPanelText(4, notSummarised());
                return Flow::stop;
            }
        }
    }
    const bool manyRows = m_host.selectedUpper() > 0;
    if (manyRows || m_host.rangeLastRow() > 0) {
        if (manyRows || m_host.rangeFirstRow() != m_host.rangeLastRow())
            knowIt(main, QStringLiteral("每次只能计算一条记录！"), title);
        return Flow::stop;
    }

    const velk6::OptionStore& o = m_host.options();
    SummaryRequest request;
    request.workPath = m_host.workPath();
    request.mainBatch = m_host.mainBatch();
    request.currentTable = m_host.currentTable();
    request.classIndex = classIndex;
    request.totalMode = totalMode;
    request.stockBatch = m_host.batchSummaryText().contains(QStringLiteral("动向:存"));
    request.decimals = o.optionTexts[41];
    request.listVessels = o.optionFlags[36];
    request.connection = m_host.documentConnection();
    const SummaryOutcome outcome = sumBatch(request);
    if (!outcome.ok()) {
        // Another program holds the file: the busy notice, and the status
        // says what was not written.
        if (m_host.tellBusy(title, outcome.faultNumber, outcome.faultDescription))
            m_host.setPanelText(4, notSummarised());
        else
            knowIt(m_host.documentWindow(), outcome.faultReport(request.mainBatch), title, 64);
        return Flow::stop;
    }
    m_host.waitingForRsUpdate(QStringLiteral("汇总计算完毕，记录集更新..."));
    m_host.markEdited();
    if (!summaryTable)
        return Flow::goOn;
    m_host.requeryTable();
    m_host.setPanelText(4, QStringLiteral("罐、管线、流量计、车船汇总计算完毕。"));
    QString batches = m_host.unsummarisedBatches();
    batches.remove(request.mainBatch + QLatin1Char(' '));
    m_host.setUnsummarisedBatches(batches);
    if (!m_host.entryBarLocked())
        m_host.refreshListing();
    common::myMsgBox(m_host.documentWindow(), request.mainBatch + QStringLiteral(" 汇总完毕。") + LF + outcome.stockHint,
                     title, 64);
    return Flow::goOn;
}

} // namespace computation
