// The menu bar and the four context menus of MDIForm1, item by item, with the
// system's control names, captions, shortcut keys and design states.
#include "velk6/shell/mdiform1.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace velk6 {

namespace {

// Builds the main window's menu bar and context menus from one flat table, where each row gives a
// depth, a name, a caption, a shortcut and flag bits. The rows stand in depth-first order, so a
// row's parent is the nearest earlier row one level up, and a row becomes a submenu just because
// the next row is deeper. buildMenus walks the table once, creates the Qt menus and actions, and
// files them by name in the form's lookup tables. The form's constructor runs it before it binds
// commands, because setCommand finds its items through those names. Captions, order and nesting
// are therefore changed in the table, while names must stay in step with the code that looks them
// up.
enum Flags { Checked = 1, Disabled = 2, Hidden = 4, Separator = 8, Popup = 16 };

// One table row, filled by position, so the field order here must match the order of the values in
// kMenus. The text fields are never null: an empty string stands for no name, no caption or no
// shortcut, and the code tests the first character or isEmpty() instead of the pointer.
struct Item {
    // Nesting level, 0 for a top menu. From one row to the next it may rise by one at most, since
    // a skipped level would leave the row with a null parent or one from an earlier branch; it may
    // fall by any number.
    int depth;
    // Key in m_actions and m_menus and also the Qt object name, so it has to be unique when not
    // empty. Control arrays carry their index in the text, as in "Edit_标记(1)". Rows without a
    // name, mostly separators, can't be looked up later.
    const char* name;
    // An ampersand marks the letter that picks the item from the keyboard, as F in "文件(&F)". For a
    // separator the caption is not used.
    const char* caption;
    // Shortcut in Qt's portable text form, read only for plain items and not for submenus or
    // separators. The context-menu rows that repeat a menu-bar command leave it empty: the same
    // key on two actions of one window would be ambiguous to Qt, and neither would be triggered.
    const char* keys;
    // Any combination of the Flags bits; Separator | Hidden, for example, is 8 + 4 = 12, and each
    // bit is tested on its own. Popup matters only at depth 0, and Separator only on a row without
    // children, because the child test comes first.
    int flags;
};

// depth 0: a menu of the menu bar (or, with Popup, a context menu).
constexpr Item kMenus[] = {
    {0, "File_文件", "文件(&F)", "", 0},
    {1, "File_新建new", "新建(&N)", "", 0},
    {1, "File_打开", "打开(&O)...", "Ctrl+O", 0},
    {1, "File_保存", "保存(&W)", "Ctrl+W", 0},
    {1, "File_另存为", "另存为(&A)...", "", 0},
    {1, "File_打印", "打印报表(&P)...", "Ctrl+P", 0},
    {1, "File_加密码", "修改文档密码(&R)...", "", 0},
    {1, "File_管理员", "文档管理员(&M)...", "", 0},
    {1, "File_断档恢复", "断档恢复(&B)", "", 0},
    {1, "File_全部关闭", "全部关闭(&C)", "", 0},
    {1, "", "", "", Separator},
    {1, "File_退出", "退出(&X)", "", 0},
    {1, "", "", "", Separator},
    {1, "File_常用记录文件(0)", "文档管理器(&G)...", "", 0},

    {0, "Edit_编辑", "编辑(&E)", "", 0},
    {1, "Edit_新建记录", "添加记录(&N)", "Ctrl+N", 0},
    {1, "Edit_删除记录", "删除记录(&X)", "", 0},
    {1, "", "", "", Separator},
    {1, "Edit_记录导出", "批复制(&O)", "", 0},
    {1, "Edit_记录导入", "批粘贴(&I)", "", 0},
    {1, "", "", "", Separator},
    {1, "Edit_全选", "全选(&A)", "Ctrl+A", 0},
    {1, "Edit_选整行", "选整行(&R)", "", 0},
    {1, "Edit_剪切", "剪切(&T)", "", 0},
    {1, "Edit_复制", "复制(&C)", "Ctrl+Ins", 0},
    {1, "Edit_粘贴", "粘贴(&P)", "Shift+Ins", 0},
    {1, "", "", "", Separator},
    {1, "Edit_记录标记", "标记(&M)", "", 0},
    {2, "Edit_标记(0)", "作废(&F)", "", 0},
    {2, "Edit_标记(1)", "序号(&M)", "", 0},
    {3, "Edit_标记_序号(0)", "标记序号(M)", "Ctrl+M", 0},
    {3, "Edit_标记_序号(1)", "清除序号(&C)", "", 0},
    {3, "Edit_标记_序号(2)", "自动重排(&R)", "Ctrl+R", 0},
    {3, "Edit_标记_序号(3)", "序号位数(&N)", "", 0},
    {3, "Edit_标记_序号(4)", "序号步长(&S)", "", 0},
    {2, "Edit_标记(2)", "运输工具(&N)", "", 0},
    {2, "Edit_标记(3)", "其它标记(&O)...", "", 0},
    {2, "Edit_标记(4)", "清除部分内容(&C)...", "", 0},
    {1, "Edit_清查", "清查(&U)", "", 0},
    {2, "Edit_clsNull(0)", "查找Null值(&F)", "", 0},
    {2, "Edit_clsNull(1)", "清除Null值(&C)", "", 0},
    {2, "Edit_clsNull(2)", "", "", Separator},
    {2, "Edit_clsNull(3)", "查找换行回车符(&I)", "", 0},
    {2, "Edit_clsNull(4)", "清除换行回车符(&L)", "", 0},
    {2, "Edit_clsNull(5)", "", "", Separator},
    {2, "Edit_clsNull(6)", "清除Null值及换行回车符(&K)", "F4", 0},
    {2, "Edit_clsNull(7)", "", "", Separator},
    {2, "Edit_clsNull(8)", "查找占位空格(&S)", "", 0},
    {1, "", "", "", Separator},
    {1, "Edit_还原", "还原(&B)", "Ctrl+B", 0},
    {1, "Edit_搜索上次数据", "沿袭前期(&Y)...", "F3", 0},
    {1, "Edit_沿用上行数据", "向下填充(&D)", "Ctrl+D", 0},
    {1, "View_焦点填空", "录入栏回车填空(&K)", "Ctrl+K", 0},
    {1, "", "", "", Separator},
    {1, "View_切换输入输出属性", "切换I/O属性(&Q)", "Ctrl+Q", 0},
    {1, "Edit_切换编辑器", "切换编辑器(&E)", "Ctrl+F2", 0},

    {0, "Run_计算运行", "计算(&R)", "", 0},
    {1, "Run_自动计算", "自动计算(&A)", "F5", 0},
    {1, "", "", "", Separator},
    {1, "Run_分类汇总", "分类汇总(&K)", "", 0},
    {2, "Run_分类汇总_选择(0)", "全部(&A)", "", 0},
    {2, "Run_分类汇总_选择(1)", "罐量(&G)", "", 0},
    {2, "Run_分类汇总_选择(2)", "管线量(&X)", "", 0},
    {2, "Run_分类汇总_选择(3)", "流量计量(&L)", "", 0},
    {2, "Run_分类汇总_选择(4)", "车船量(&C)", "", 0},
    {1, "Run_汇总合计", "汇总合计(&S)", "", 0},
    {2, "Run_汇总合计_选择(0)", "罐(&G)", "", 0},
    {2, "Run_汇总合计_选择(1)", "管线(&X)", "", 0},
    {2, "Run_汇总合计_选择(2)", "流量计(&L)", "", 0},
    {2, "Run_汇总合计_选择(3)", "车船(&C)", "", 0},
    {2, "Run_汇总合计_选择(4)", "罐 + 管线(&D)", "", 0},
    {2, "Run_汇总合计_选择(5)", "管线 - 车船(&E)", "", 0},
    {2, "Run_汇总合计_选择(6)", "流量计 + 管线(&F)", "", 0},
    {1, "", "", "", Separator},
    {1, "Run_明细计算(0)", "当前方案(&R)", "", 0},
    {1, "Run_明细计算(1)", "常用方案(&U)", "", 0},
    {1, "Run_明细计算(2)", "备用1方案(&I)", "", 0},
    {1, "Run_明细计算(3)", "备用2方案(&O)", "", 0},
    {1, "Run_明细计算(4)", "", "", Separator | Hidden},

    {0, "qUery_查看", "查询(&U)", "", 0},
    {1, "qUery_汇总表", "汇总表(&A)", "", 0},
    {1, "qUery_明细表", "明细表(&B)", "", 0},
    {2, "qUery_汇总明细(1)", "选定批次的岸罐明细(&A)", "", 0},
    {2, "qUery_汇总明细(2)", "选定批次的管线明细(&G)", "", 0},
    {2, "qUery_汇总明细(3)", "选定批次的流量计明细(&L)", "", 0},
    {2, "qUery_汇总明细(4)", "选定批次的车船明细(&C)", "", 0},
    {2, "", "", "", Separator},
    {2, "qUery_浏览明细(1)", "所有批次岸罐明细(&T)", "", 0},
    {2, "qUery_浏览明细(2)", "所有批次管线明细(&P)", "", 0},
    {2, "qUery_浏览明细(3)", "所有批次流量计明细(&M)", "", 0},
    {2, "qUery_浏览明细(4)", "所有批次车船明细(&S)", "", 0},
    {2, "", "", "", Separator},
    {2, "qUery_明细浏览切换", "选定批次/所有批次(&V)", "", 0},
    {1, "", "", "", Separator},
    {1, "qUery_记录排序", "排序(&O)...", "", 0},
    {1, "qUery_筛选", "筛选(&S)", "", 0},
    {2, "qUery_快速筛选(0)", "快速筛选全等(&L)", "F12", 0},
    {2, "qUery_快速筛选(1)", "快速筛选包含(&I)", "Ctrl+F12", 0},
    {2, "qUery_快速筛选(2)", "快速筛选排除(&U)", "Shift+F12", 0},
    {2, "qUery_快速筛选(3)", "快速筛选编辑(&E)", "", 0},
    {2, "", "", "", Separator},
    {2, "qUery_筛选条件", "自动筛选(&A)...", "", 0},
    {2, "qUery_高级筛选", "高级筛选(&S)...", "", 0},
    {2, "", "", "", Separator},
    {2, "qUery_取消筛选", "取消筛选(&Y)", "Ctrl+Y", 0},
    {1, "qUery_隐藏作废", "隐藏作废的记录(&H)", "", 0},
    {1, "", "", "", Separator},
    {1, "qUery_光标定位(0)", "查找(&F)", "Ctrl+F", 0},
    {1, "qUery_光标定位(1)", "向上找相同内容(&U)", "F7", 0},
    {1, "qUery_光标定位(2)", "向下找相同内容(&D)", "F8", 0},
    {1, "qUery_光标定位(3)", "向上找指定内容(&I)", "Ctrl+F7", 0},
    {1, "qUery_光标定位(4)", "向下找指定内容(&J)", "Ctrl+F8", 0},
    {1, "qUery_光标定位(5)", "向上找所有指定内容(&G)", "Ctrl+Shift+F7", 0},
    {1, "qUery_光标定位(6)", "向下找所有指定内容(&L)", "Ctrl+Shift+F8", 0},
    {1, "qUery_突出显示当前批次", "主线记录(&N)", "F9", 0},
    {1, "qUery_突出显示上次编辑", "最后修改的记录(&Z)", "Ctrl+F9", 0},
    {1, "qUery_突出显示相同批次", "同批次记录(&P)", "F11", 0},
    {1, "", "", "", Separator},
    {1, "qUery_自定义查询", "自定义查询(&C)...", "", 0},
    {1, "qUery_Excel分析", "用Excel分析(&X)", "", 0},
    {2, "qUery_用Excel分析(1)", "分析当前表(&B)", "", 0},
    {2, "qUery_用Excel分析(2)", "分析主选批次(&P)", "", 0},
    {2, "qUery_用Excel分析(3)", "分析选定行(&R)", "", 0},
    {1, "qUery_短信", "生成记录文本(&T)", "", 0},
    {1, "", "", "", Separator},
    {1, "qUery_刷新记录", "刷新(&E)", "", 0},
    {1, "", "", "", Separator},
    {1, "qUery_计算信息", "记录信息(&R)", "Ctrl+Shift+F1", 0},
    {1, "qUery_显示文档版本", "文档信息(&M)", "Ctrl+F1", 0},

    {0, "View_视图", "视图(&V)", "", 0},
    {1, "View_工具栏", "工具栏(&T)", "", Checked},
    {1, "View_编辑栏", "编辑栏(&E)", "", Checked},
    {1, "View_记录清单", "录入栏(&L)", "", Checked},
    {1, "View_状态栏", "状态栏(&M)", "", Checked},
    {1, "View_分隔1", "", "", Separator},
    {1, "View_下拉列表设置", "编辑栏记忆列表设置(&B)", "", 0},
    {2, "View_自动分组", "自动分组(&A)", "", Checked},
    {2, "", "", "", Separator},
    {2, "View_列表分组(0)", "原油组重新命名(&O)", "", 0},
    {2, "View_列表分组(1)", "柴油组重新命名(&C)", "", 0},
    {2, "View_列表分组(2)", "汽油组重新命名(&Q)", "", 0},
    {2, "View_列表分组(3)", "A组重新命名(&Y)", "", 0},
    {2, "View_列表分组(4)", "B组重新命名(&L)", "", 0},
    {2, "", "", "", Separator},
    {2, "View_列表排序", "列表排序(&S)", "", 0},
    {1, "View_清单项目设置", "录入栏设置(&D)", "", 0},
    {2, "View_行数设定", "行数设定(&R)...", "", 0},
    {2, "View_列数设定", "列数设定(&C)...", "", 0},
    {2, "View_清单样式", "切换样式(&S)", "", 0},
    {2, "View_显示无名项", "全网格(&H)", "", 0},
    {2, "View_宽度倍数", "单项宽度(&W)...", "", 0},
    {2, "", "", "", Separator},
    {2, "View_插入项目", "插入(&I)", "", 0},
    {3, "View_插入一行", "插入一行(&R)", "", 0},
    {3, "View_插入一列", "插入一列(&C)", "", 0},
    {3, "View_插入一项", "在该行中插入一项(&L)", "", 0},
    {3, "View_插入一项列", "在该列中插入一项(&U)", "", 0},
    {2, "View_删除项目", "删除(&D)", "", 0},
    {3, "View_删除一行", "删除一行(&R)", "", 0},
    {3, "View_删除一列", "删除一列(&C)", "", 0},
    {3, "View_删除一项", "删除该行中的一项(&L)", "", 0},
    {3, "View_删除一项列", "删除该列中的一项(&U)", "", 0},
    {2, "View_添加项目", "设立(&A)", "", 0},
    {3, "View_添加子项(0)", "00:★", "", 0},
    {2, "View_取消项目", "取缔(&Z)", "", 0},
    {2, "View_插入函数", "插入函数(&F)", "", 0},
    {2, "View_函数命名", "函数命名及说明(&N)", "", 0},
    {2, "", "", "", Separator},
    {2, "View_刷新清单", "刷新(&E)", "", 0},
    {2, "View_锁定清单", "锁定(&L)", "", 0},
    {1, "View_清单字号", "字体大小(&F)...", "", 0},
    {1, "View_分隔2", "", "", Separator},
    {1, "View_最大列宽", "记录表最大列宽(&X)", "", Hidden},
    {1, "View_自动列宽", "记录表自动列宽(&A)", "", Hidden},
    {1, "View_改变记录表光标", "改变记录表光标(&C)", "", 0},
    {1, "View_记录表行首显示", "滚动跟踪(&G)", "", 0},
    {1, "View_拆分窗口", "拆分窗口(&S)", "", 0},
    {2, "View_splits(0)", "增加拆分窗口(&A)", "", 0},
    {2, "View_splits(1)", "切换拆分窗口(&C)", "F6", 0},
    {2, "View_splits(2)", "取消当前拆分窗口(&X)", "", 0},
    {1, "View_记录信息", "记录信息(&R)", "", 0},

    {0, "Tool_工具", "工具(&T)", "", 0},
    {1, "Tool_维护", "数据维护(&D)", "", 0},
    {2, "Tool_数据维护", "编辑(&D)...", "", 0},
    {2, "Tool_数据注册", "引用(&R)", "", 0},
    {1, "Tool_数据备份", "数据备份(&B)", "", 0},
    {2, "Tool_导入", "导入(&I)...", "", 0},
    {2, "Tool_导出", "导出(&O)...", "", 0},
    {1, "Tool_选项", "选项(&O)...", "", 0},
    {1, "", "", "", Separator | Hidden},
    {1, "Tool_报表设计", "报表设计(&P)...", "", 0},
    {1, "", "", "", Separator},
    {1, "Tool_doExcel", "Excel(&X)", "", 0},
    {1, "Tool_计算器", "数学计算器(&C)", "", 0},
    {1, "Tool_屏幕键盘", "屏幕键盘(&M)", "", 0},
    {1, "Tool_工作手册", "工作手册(&B)", "", 0},
    {1, "dllReg", "DLL安装", "", 0},
    {1, "Tool_建立数据库", "建立数据库", "", 0},

    {0, "Window_窗口", "窗口(&W)", "", 0},
    {1, "Window_mnuWCascade", "层叠(&C)", "", 0},
    {1, "Window_mnuWTile", "水平并排(&O)", "", 0},
    {1, "Window_mnuVTile", "垂直并排(&V)", "", 0},

    {0, "Help_帮助", "帮助(&H)", "", 0},
    {1, "Help_帮助文件", "使用说明(&H)", "F1", 0},
    {1, "Help_错误提示", "对话记录(&M)", "Shift+F1", 0},
    {1, "Help_澈岚工作室", "关于软件(&O)", "", 0},

    {0, "RK_Cell_单元格编辑", "文档单元格右键", "", Popup},
    {1, "RK_Cell_全选单元格", "全选(&A)", "", 0},
    {1, "RK_Cell_剪切单元格", "剪切(&T)", "", 0},
    {1, "RK_Cell_复制单元格", "复制(&C)", "", 0},
    {1, "RK_Cell_粘贴单元格", "粘贴(&P)", "", 0},
    {1, "", "", "", Separator},
    {1, "RK_Cell_还原单元格", "还原(&B)", "", 0},
    {1, "RK_Cell_搜索上次数据单元格", "沿袭前期(&Y)...", "", 0},
    {1, "RK_Cell_沿用上行数据单元格", "向下填充(&D)", "", 0},
    {1, "", "", "", Separator},
    {1, "RK_Cell_快速筛选(0)", "快速筛选全等(&L)", "", 0},
    {1, "RK_Cell_快速筛选(1)", "快速筛选包含(&J)", "", 0},
    {1, "RK_Cell_快速筛选(2)", "快速筛选排除(&U)", "", 0},
    {1, "RK_Cell_定位", "定位(&G)", "", 0},
    {2, "RK_Cell_向上找", "向上找相同内容(&U)", "", 0},
    {2, "RK_Cell_向下找", "向下找相同内容(&D)", "", 0},
    {2, "RK_Cell_突出显示当前批次r", "主线记录(&N)", "", 0},
    {2, "RK_Cell_突出显示上次编辑r", "最后修改的记录(&C)", "", 0},
    {2, "RK_Cell_突出显示相同批次r", "同批次记录(&P)", "", 0},
    {1, "RK_Cell_cell标记序号", "标记序号(&M)", "", 0},
    {1, "RK_Cell_cell刷新", "刷新(&E)", "", 0},

    {0, "RK_Format_格式", "文档空白右键", "", Popup},
    {1, "RK_Format_切换", "选定批次/所有批次(&V)", "", 0},
    {1, "RK_Format_筛选", "筛选(&S)", "", 0},
    {2, "RK_Format_快速筛选r(0)", "快速筛选全等(&L)", "", 0},
    {2, "RK_Format_快速筛选r(1)", "快速筛选包含(&J)", "", 0},
    {2, "RK_Format_快速筛选r(2)", "快速筛选排除(&U)", "", 0},
    {2, "RK_Format_快速筛选r(3)", "快速筛选编辑(&E)", "", 0},
    {2, "", "", "", Separator},
    {2, "RK_Format_筛选条件r", "自动筛选(&A)...", "", 0},
    {2, "RK_Format_高级筛选r", "高级筛选(&S)...", "", 0},
    {2, "", "", "", Separator},
    {2, "RK_Format_取消筛选r", "取消筛选(&C)", "", 0},
    {1, "RK_Format_格式记录排序", "排序(&O)...", "", 0},
    {1, "RK_Format_隐藏废记录", "隐藏废记录(&H)", "", 0},
    {1, "", "", "", Separator},
    {1, "RK_Format_首列跟踪", "滚动跟踪(&G)", "", 0},
    {1, "RK_Format_刷新", "刷新(&E)", "", 0},
    {1, "", "", "", Separator},
    {1, "RK_Format_查看文档信息r", "文档信息(&G)", "", 0},
    {1, "RK_Format_计算信息r", "记录信息(&R)", "", 0},
    {1, "RK_Format_格式用Excel分析", "用Excel分析(&X)", "", 0},
    {2, "RK_Format_用Excel分析r(1)", "分析当前表(&B)", "", 0},
    {2, "RK_Format_用Excel分析r(2)", "分析主选批次(&P)", "", 0},
    {2, "RK_Format_用Excel分析r(3)", "分析选定行(&R)", "", 0},

    {0, "RK_Listing_清单设置", "录入栏右键", "", Popup},
    {1, "RK_Listing_切换IOr", "切换输入/输出属性(&Q)", "", 0},
    {1, "RK_Listing_焦点填空", "回车填空(&K)", "", 0},
    {1, "", "", "", Separator},
    {1, "RK_Listing_刷新清单R", "刷新(&E)", "", 0},
    {1, "RK_Listing_锁定清单", "锁定(&L)", "", 0},
    {1, "", "", "", Separator},
    {1, "RK_Listing_清单字号r", "字体大小(&B)...", "", 0},
    {1, "", "", "", Separator},
    {1, "RK_Listing_行数设定r", "行数设定(&R)...", "", 0},
    {1, "RK_Listing_列数设定r", "列数设定(&C)...", "", 0},
    {1, "RK_Listing_清单样式r", "切换样式(&S)", "", 0},
    {1, "RK_Listing_显示无名项r", "全网格(&H)", "", 0},
    {1, "RK_Listing_宽度倍数r", "单项宽度(&W)...", "", 0},
    {1, "", "", "", Separator},
    {1, "RK_Listing_插入项目r", "插入(&I)", "", 0},
    {2, "RK_Listing_插入一行r", "插入一行(&R)", "", 0},
    {2, "RK_Listing_插入一列r", "插入一列(&C)", "", 0},
    {2, "RK_Listing_插入一项r", "在该行中插入一项(&L)", "", 0},
    {2, "RK_Listing_插入一项列r", "在该列中插入一项(&U)", "", 0},
    {1, "RK_Listing_删除项目r", "删除(&D)", "", 0},
    {2, "RK_Listing_删除一行r", "删除一行(&R)", "", 0},
    {2, "RK_Listing_删除一列r", "删除一列(&C)", "", 0},
    {2, "RK_Listing_删除一项r", "删除该行中的一项(&L)", "", 0},
    {2, "RK_Listing_删除一列项r", "删除该列中的一项(&U)", "", 0},
    {1, "RK_Listing_添加内容r", "设立(&A)", "", 0},
    {2, "RK_Listing_添加子项r(0)", "00:★", "", 0},
    {1, "RK_Listing_清除内容r", "取缔(&Z)", "", 0},
    {1, "RK_Listing_插入函数r", "插入函数(&F)", "", 0},
    {1, "RK_Listing_函数命名r", "函数命名及说明(&N)", "", 0},

    {0, "RK_分组右键", "分组右键", "", Popup},
    {1, "RK_分组右键_命名", "重新命名", "", 0},
};

} // namespace

// Needs to run once per form, before anything looks up a menu or an action; a second run would
// append all the menus again and point the names at the new copies. It is a friend of MDIForm1
// because it fills the private m_actions, m_menus and m_barMenus directly.
void buildMenus(MDIForm1& form)
{
    // Taken from the array itself, so rows can be added or removed without changing a number here.
    constexpr int count = static_cast<int>(sizeof kMenus / sizeof kMenus[0]);
    // The menu opened last at each depth; a row at depth d is added to parents[d - 1]. Deeper
    // entries are not cleared when the walk goes back up, which does no harm as long as depths
    // rise by one, because each new submenu overwrites its own level before its children read it.
    // The deepest submenus in the table stand at depth 2, so entries 0 to 2 are in use.
    QMenu* parents[8] = {};
    for (int i = 0; i < count; ++i) {
        const Item& item = kMenus[i];
        // Names and captions hold Chinese text as UTF-8 bytes, and callers look the names up as
        // QString, so both sides must decode to the same characters.
        const QString name = QString::fromUtf8(item.name);
        const QString caption = QString::fromUtf8(item.caption);
        // The row is a submenu when the next one is deeper. "Edit_标记(0)" at depth 2 is followed by
        // another depth 2 row and stays a plain item, while "Edit_标记(1)" is followed by depth 3
        // and becomes a menu. The test on count comes first and keeps the last row from reading
        // past the table.
        const bool hasChildren = i + 1 < count && kMenus[i + 1].depth > item.depth;
        QAction* action = nullptr;
        // A depth 0 row must always take this branch, that is, have at least one child: the two
        // branches below read parents[item.depth - 1], which does not exist for depth 0.
        if (hasChildren) {
            // A top menu is given the form as its parent because QMenuBar::addMenu does not take
            // ownership of a menu passed to it, and a context menu is never put in a bar at all. A
            // submenu belongs to the menu that creates it.
            QMenu* menu = item.depth == 0 ? new QMenu(caption, &form) : parents[item.depth - 1]->addMenu(caption);
            menu->setObjectName(name);
            // A submenu is represented by its menu action from here on, so the naming and the
            // flags below apply to it as to any item. Its menu() is not null, which is how the
            // constructor and unboundCommands tell it from an item that needs a command.
            action = menu->menuAction();
            if (item.depth == 0) {
                // Context menus stay out of the bar and out of m_barMenus, and are reached by name
                // through menu(). commandItems adds those four by name to the bar's menus, so
                // listing them here as well would return their items twice.
                if (!(item.flags & Popup)) {
                    form.menuBar()->addMenu(menu);
                    // Table order becomes the order that barMenus() promises, from 文件 to 帮助.
                    form.m_barMenus.append(menu);
                }
            }
            // Has to be set before the next row is handled, since that row is this menu's first
            // child.
            parents[item.depth] = menu;
            form.m_menus.insert(name, menu);
        } else if (item.flags & Separator) {
            // Separators get an action too, so a named one such as "View_分隔1" can be found and
            // hidden like an item.
            action = parents[item.depth - 1]->addSeparator();
        } else {
            action = parents[item.depth - 1]->addAction(caption);
            if (*item.keys)
                action->setShortcut(QKeySequence(QString::fromLatin1(item.keys)));
        }
        // Unnamed rows are skipped; they would otherwise all share the empty key and replace one
        // another.
        if (!name.isEmpty()) {
            action->setObjectName(name);
            // Submenus are entered here as well as in m_menus, under the same name. The
            // constructor later goes through this table and disables each plain item that has
            // received no command.
            form.m_actions.insert(name, action);
        }
        // For items that start switched on. Qt flips a checkable action before it emits triggered,
        // so a command bound to one already sees the new state. The items in the list after the
        // loop become checkable too but start unchecked.
        if (item.flags & Checked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        // Only the starting state: setCommand enables the item it binds, and the constructor then
        // disables the leaf items left without a command.
        action->setEnabled(!(item.flags & Disabled));
        // A hidden item is still created and, if named, registered, so action() finds it and its
        // place in the menu is kept.
        action->setVisible(!(item.flags & Hidden));
    }
    // Items that are switched on and off by their commands carry a check mark.
    for (const char* name : {"View_列表排序", "View_焦点填空", "RK_Listing_焦点填空", "qUery_隐藏作废",
                             "RK_Format_隐藏废记录", "View_记录表行首显示", "RK_Format_首列跟踪",
                             "View_显示无名项", "RK_Listing_显示无名项r", "View_锁定清单",
                             "RK_Listing_锁定清单", "qUery_计算信息", "RK_Format_计算信息r"})
        if (QAction* a = form.action(QString::fromUtf8(name)))
            a->setCheckable(true);
}

} // namespace velk6
