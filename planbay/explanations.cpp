/*
 * Chooses the Chinese text that explains one control of the scheme editor. explanationFor() sorts
 * by control name and index: the three steel-expansion lists go by the position selected in them,
 * the other controls by index and, where indices overlap, by name. Fixed texts come from the small
 * functions before it, while a custom function's text is built around what the user entered and
 * returned with its slot number. Where there is nothing to say, no text is returned.
 */
#include "planbay/explanations.h"

#include <QStringList>

namespace planbay {

namespace {

// Each item becomes one line, joined by CR LF with none after the last. Neighbouring literals
// without a comma are one item, so the comma and not the source line decides where the text
// breaks.
QString lines(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* s : items)
        out << QString::fromUtf8(s);
    return out.join(QStringLiteral("\r\n"));
}

// The case numbers are Option1's indices, handed on unchanged by explanationFor(), so a text moved
// to another case explains another button.
QString optionText(int i)
{
    switch (i) {
    case 0:
        return lines({"　　在查标准密度和体积修正系数时，不论密度还是温度， "
                      "只要介于两个相邻表载值之间，都使用内插法。"});
    case 1:
        return lines({"　　在查标准密度和体积修正系数时，如果已知密度介于表载密度栏中两个相邻密度值之间，"
                      "则使用内插法；温度不用内插法，用较接近的温度值查表。"});
    case 2:
        return lines({"　　★ 查标密时若已知密度介于表载密度栏中两个相邻密度值之间，则使用内插法；"
                      "温度不用内插法，用较接近的温度值查表",
                      "　　★ 查VCF时一律用较接近的值查表。"});
    case 3:
        return lines({"　　油品静压力容积修正值 = 静压力修正表载值 × 油品在计量温度时的相对密度",
                      "　　——公式中：“静压力修正表载值”用实际液位(毫米)查静压力修正表获得；",
                      "“油品在计量温度时的相对密度”= 油品计量温度下的密度ρt / 纯水4摄氏度时密度"});
    case 4:
        return lines({"　　★ 原油静压力修正值 = 静压力修正表载值 × 油品在试验温度时的相对密度",
                      "　　★ 成品油静压力修正值 = 静压力修正表载值 × 油品20℃时的相对密度",
                      "　　——以上两公式中：“静压力修正表载值”用修约到分米的液位查静压力修正表获得；",
                      "　　油品在温度t时的相对密度 = 油品密度ρt / 4摄氏度纯水密度"});
    case 5:
        return lines({"　　油品静压力容积修正值 = 静压力修正表载值 × 油品在20℃时的相对密度",
                      "　　——公式中：“静压力修正表载值”用修约到分米的液位查静压力修正表获得；",
                      "　　油品在温度t时的相对密度 = 油品密度ρt / 4摄氏度纯水密度"});
    case 6:
        return lines({"　　密度 = ρ20 × F", "　　——公式中：ρ20 为油品标准密度； F 为由GB1885-83查得空气浮力系数。"});
    case 7:
        return lines({"　　密度 = ρ20 × F", "　　——公式中：ρ20 为油品标准密度； F 为用公式算出的空气浮力系数。供超出计算范围时参考。"});
    case 8:
        return lines({"　　密度 = ρ20 - 0.0011", "　　——公式中：ρ20 为油品20℃时的密度； 0.0011 为空气浮力修正值"});
    case 9:
        return lines({"　　从液位对应的罐容积中扣除浮顶排油体积。", "　　浮顶排油体积 = 浮顶质量m / ρ",
                      "　　——公式中：ρ = 油品在计量温度下的密度 × 空气浮力系数(或者 -0.0011  根据空气浮力修正选项而定)"});
    case 10:
        return lines({"　　不扣除浮顶浸没于油中的体积，计算毛油量时扣除浮顶质量。"});
    case 11:
        return lines({"　　从油品标准体积中扣除浮顶排油体积。", "　　浮顶排油体积 = 浮顶质量m / ρ20",
                      "　　——公式中： ρ20为标准密度,不进行空气浮力修正。"});
    case 12:
        return lines({"　　桶数 = b × 油量t ", "　　——公式中： b为根据GB/T1885-1998查表得到的桶/吨换算关系"});
    case 13:
        return lines({"    桶数 = 油量t / b", "　　——公式中：b =( 0.158984 × 15.6℃密度 × 空气浮力系数F )"});
    case 14:
        return lines({"　　V20 为油品20℃时的体积； Vt 为油品计量温度时的体积； VCF20 为油品的体积修正系数（K值）。"});
    case 15:
        return lines({"　　V20 为油品20℃时的体积； Vt 为油品计量温度时的体积； f为石油体积温度修正系数； t为计量温度。"});
    default: return {};
    }
}

QString check1Text(int i)
{
    if (i == 2)
        return lines({"　　流量计体积压力系数"});
    return lines({"　　计算盘点量、末次收付量之后,提示更新一个明细表的汇总量及汇总表合计量。"});
}

// p is the position selected in the first list. Without insulation, positions 2 and 3 take the
// mean of both temperatures as the wall's, while 4 and 5 weigh the measured one seven to one: 30
// measured and 10 around give 20 or 27.5, and so a radial factor of 1 or 1.00018. A position of -1
// gives nullopt.
std::optional<QString> tankText(int p)
{
    switch (p) {
    case 0: return lines({"　　不做罐壁热膨胀修正"});
    case 1: return lines({"　　只做轴向钢制尺带热膨胀修正", "　　修正系数 = 1+0.000012×(t-20)", "　　——公式中：t为计量温度"});
    case 2:
        return lines({"　　只做径向罐壁热膨胀修正", "　　修正系数 = 1+0.000024×(t壁-20)",
                      "　　——公式中：t壁为罐壁温度，有保温时t壁=计量温度；"
                      "无保温时t壁=(计量温度+环境温度)/2"
                      "　　若环境温度被输入空值则默认为等于计量温度。"});
    case 3:
        return lines({"　　★ 径向罐壁钢体热膨胀修正系数 = 1+0.000024×(t壁-20)",
                      "　　——公式中：t壁为罐壁温度，有保温时t壁=计量温度；"
                      "无保温时t壁=(计量温度+环境温度)/2"
                      "　　若环境温度被输入空值则默认为等于计量温度。",
                      "　　★ 轴向钢制尺带热膨胀修正系数 = 1+0.000012×(t-20)", "　　——公式中：t为计量温度"});
    case 4:
        return lines({"　　只做径向罐壁钢体热膨胀修正", "　　修正系数 = 1+0.000024×(t壁-20)",
                      "　　——公式中：t壁为罐壁温度。有保温时t壁=计量温度；"
                      "无保温时t壁=(7×计量温度+环境温度)/8"
                      "　　若环境温度被输入空值则默认为等于计量温度。"});
    case 5:
        return lines({"　　★ 径向罐壁钢体热膨胀修正系数 = 1+0.000024×(t壁-20)",
                      "　　——公式中：t壁为罐壁温度。有保温时t壁=计量温度；"
                      "无保温时t壁=(7×计量温度+环境温度)/8"
                      "　　若环境温度被输入空值则默认为等于计量温度。",
                      "　　★ 轴向尺带钢体热膨胀修正系数 = 1+0.000012×(t-20)", "　　——公式中：t为计量温度"});
    default: return std::nullopt;
    }
}

// Positions 1 and 2 differ only in the wall temperature without insulation: 30 measured and 10
// around give 20 or 27.5, and so a factor of 1 or 1.00027.
std::optional<QString> pipelineText(int p)
{
    switch (p) {
    case 0: return lines({"　　不做管线热膨胀修正"});
    case 1:
        return lines({"　　管壁钢体热膨胀修正系数 = 1+0.000036×(t壁-20)",
                      "　　——公式中：t壁为管线壁温度。有保温时t壁=计量温度；"
                      "无保温时t壁=(计量温度+环境温度)/2"});
    case 2:
        return lines({"　　管壁钢体热膨胀修正系数 = 1+0.000036×(t壁-20)",
                      "　　——公式中：t壁为管线壁温度。有保温时t壁=计量温度；"
                      "无保温时t壁=(7×计量温度+环境温度)/8"});
    default: return std::nullopt;
    }
}

// The positions run in the same order as in tankText(), with the compartment wall in place of the
// tank wall.
std::optional<QString> vehicleText(int p)
{
    switch (p) {
    case 0: return lines({"　　不做舱容热膨胀修正"});
    case 1: return lines({"　　只做尺带钢体热膨胀修正", "　　修正系数 = 1+0.000012×(t-20)", "　　——公式中：t为计量温度"});
    case 2:
        return lines({"　　只做舱壁钢体热膨胀修正", "　　修正系数 = 1+0.000024×(t壁-20)",
                      "　　——公式中：t壁为舱壁温度。有保温时t壁=计量温度；"
                      "无保温时t壁=(计量温度+环境温度)/2",
                      "　　环境温度在计算过程中输入，届时若输入空值则默认为等于平均油温。"});
    case 3:
        return lines({"　　★ 舱壁钢体热膨胀修正系数 = 1+0.000024×(t壁-20)",
                      "　　——公式中：t壁为舱壁温度。有保温时t壁=计量温度；"
                      "无保温时t壁=(计量温度+环境温度)/2",
                      "　　★ 尺带钢体热膨胀修正系数 = 1+0.000012×(t-20)", "　　——公式中：t为计量温度"});
    case 4:
        return lines({"　　只做舱壁钢体热膨胀修正", "　　修正系数 = 1+0.000024×(t壁-20)",
                      "　　——公式中：t壁为舱壁温度。有保温时t壁=计量温度；"
                      "无保温时t壁=(7×计量温度+环境温度)/8",
                      "　　环境温度在计算过程中输入，届时若输入空值则默认为等于平均油温。"});
    case 5:
        return lines({"　　★ 舱壁钢体热膨胀修正系数 = 1+0.000024×(t壁-20)",
                      "　　——公式中：t壁为舱壁温度。有保温时t壁=计量温度；"
                      "无保温时t壁=(7×计量温度+环境温度)/8",
                      "　　★ 尺带钢体热膨胀修正系数 = 1+0.000012×(t-20)", "　　——公式中：t为计量温度"});
    default: return std::nullopt;
    }
}

QString totalsText(const QString& t)
{
    // Each 量 followed by a blank is replaced in a copy of t, so one entry yields four formulas:
    // “罐量 ” becomes “罐毛量_t ” in the first and “罐净桶 ” in the last. A 量 without the blank stays as
    // it is.
    const auto with = [&](const char* part) {
        return QString(t).replace(QStringLiteral("量 "), QString::fromUtf8(part));
    };
    return QStringList {QStringLiteral("　　明细计算（盘点、末次）之后，若自动更新汇总表，则合计量的算法为："),
                        QStringLiteral("　　合计毛量_t = ") + with("毛量_t "), QStringLiteral("　　合计净量_t = ") + with("净量_t "),
                        QStringLiteral("　　合计毛桶 = ") + with("毛桶 "), QStringLiteral("　　合计净桶 = ") + with("净桶 "),
                        QStringLiteral("注意：汇总表合计量若选“无”则不更新汇总表的合计字段，而不是将合计字段清零！")}
        .join(QStringLiteral("\r\n"));
}

// Explanation of a steel-expansion list at position p.
Explanation steelExplanation(int list, int p, const std::array<QString, 6>& functionTexts)
{
    // The custom function is the last position of each list: 3 for the pipeline list, which has
    // fewer rules, 6 for the other two. Lists 0, 1 and 2 use slots 3, 4 and 5; slots 0 to 2 belong
    // to indices 16 to 18 in explanationFor().
    const int functionPosition = list == 1 ? 3 : 6;
    if (p == functionPosition)
        return {functionExplanation(3 + list, functionTexts[size_t(3 + list)]), 3 + list};
    if (list == 0)
        return {tankText(p)};
    if (list == 1)
        return {pipelineText(p)};
    return {vehicleText(p)};
}

} // namespace

// k picks from both tables below and must be 0 to 5. A leading { marks f as the content of a
// function; any other text, an empty one included, is described as a function's name.
QString functionExplanation(int k, const QString& f)
{
    static const char* heads[6] = {"　　标准体积 = ", "　　静压力修正值 = ", "　　桶吨系数 = ", "　　罐壁钢体热膨胀修正系数 = ",
                                   "　　管壁钢体热膨胀修正系数 = ", "　　舱壁钢体热膨胀修正系数 = "};
    static const char* quantities[6] = {"标准体积", "静压力修正值", "桶吨系数", "钢膨系数", "钢膨系数", "钢膨系数"};
    const QString crlf = QStringLiteral("\r\n");
    QString note = f.startsWith(u'{')
                       ? crlf + QStringLiteral("　　——公式中[参数]为用户在选项卡中输入的函数内容。若选该项，计算时会自动采用")
                             + QStringLiteral("该函数的值作为(同名参数)。") + crlf + QStringLiteral("　　(右击选项名称或按住F2可修改自定义函数内容)")
                       : crlf + QStringLiteral("　　——公式中[参数]为用户在选录栏中输入的函数名。若选该项，计算时会自动采用")
                             + QStringLiteral("选录栏中名为[参数]的函数值作为(同名参数)。") + crlf
                             + QStringLiteral("　　(右击选项名称或按住F2可修改自定义函数名)");
    note.replace(QStringLiteral("[参数]"), f);
    note.replace(QStringLiteral("(同名参数)"), QString::fromUtf8(quantities[k]));
    return QString::fromUtf8(heads[k]) + f + note;
}

Explanation explanationFor(const QString& strOption, int index, const std::array<int, 3>& combo4, const QString& totals,
                           const std::array<QString, 6>& functionTexts)
{
    const bool option = strOption == QStringLiteral("Option1");
    const bool steel = strOption == QStringLiteral("Combo4") || strOption == QStringLiteral("Label5");
    // The steel lists are settled first, because their indices 0 to 2 also occur below for other
    // controls.
    if (steel && index >= 0 && index <= 2)
        return steelExplanation(index, combo4[size_t(index)], functionTexts);
    switch (index) {
    case 0: return option ? Explanation {optionText(0)} : Explanation {};
    case 1:
        if (option)
            return {optionText(1)};
        if (strOption == QStringLiteral("Label3") || strOption == QStringLiteral("Combo3"))
            return {totalsText(totals)};
        return {};
    case 2: return {option ? optionText(2) : check1Text(2)};
    // Here and at 4 a name other than Option1 gets the Check1 text, whereas 3 and 5 to 15 give the
    // option text whatever the control.
    case 3: return {optionText(3)};
    case 4: return {option ? optionText(4) : check1Text(4)};
    case 16:
    case 17:
    case 18: return {functionExplanation(index - 16, functionTexts[size_t(index - 16)]), index - 16};
    default:
        if (index >= 5 && index <= 15)
            return {optionText(index)};
        return {};
    }
}

} // namespace planbay
