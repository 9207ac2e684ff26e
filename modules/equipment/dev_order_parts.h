#pragma once
// What the order windows (dialog, list and pickers) share: their template fill, the
// operator, the controls they build alike and the check-box bookkeeping of the pickers.
// Internal to the equipment library; it brings the controls and framework headers the
// order windows all build on. Main thread only.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/kiv_page_control.h"
#include "controls/skin/status_bar.h"
#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/sql_steps.h"
#include "framework/dict_show_set.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/qel_print.h"
#include "modules/equipment/dev_order_rules.h"
#include "modules/shared/guards/guarded_write.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/message_box.h"

#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <optional>

class QAction;
class QHBoxLayout;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace qel::equipment::order_parts
{

inline const QString kAsset = QStringLiteral("资产id");
inline const QString kCode = QStringLiteral("设备编号");
inline const QString kName = QStringLiteral("设备名称");
inline const QString kChanged = QStringLiteral("数据有变动请刷新后再试");
inline const QString kSearchHint = QStringLiteral("设备名称检索只检索空闲设备，若检索设备不存在，请先到设备"
                                                  "购增界面，将该设备状态设置为空闲");

QString numberText(const std::optional<qint64> &id);

QString opterText();

bool askYes(const QString &text);

// One value of the first row of a query, empty when none.
QString firstValue(TQelForm *form, const QString &sql, const QString &field);

QToolButton *toolButton(QToolBar *bar, const char *name, QAction *action);

TkivLabeledEdit *labeledEdit(QWidget *parent, const char *name, const QString &caption,
                             int maxLength, int width);

TkivButtonedEdit *lookupEdit(QWidget *parent, const char *name, const QString &caption,
                             int width);

// A row of header controls; each labelled control gets room for its caption on its left.
void addToRow(QHBoxLayout *row, QWidget *w, const QString &caption);

TkivInputGrid *orderGrid(QWidget *parent, const char *name, bool editable);

TkivStatusBar *statusBar(QWidget *parent, const QList<int> &widths);

// The ids of field on the checked rows, comma-separated.
QString checkedIds(const TkivInputGrid *g, const QString &field);

// A check box of a picker's grid changed: the row's id moves between the checked and the
// unchecked list. The title's box (row 0) checks or unchecks every listed row at once.
void markChecked(const TkivInputGrid *g, const QString &field, int row, bool checked,
                 QString &checkedIds, QString &uncheckedIds);

// Checks the rows whose field is in the list, without raising the grid's check event.
void checkListed(TkivInputGrid *g, const QString &field, const QString &list);

// The date range of a list query: the whole of both days.
QList<QPair<QString, QString>> dateRange(const TkivDateTimeEdit *begin, const TkivDateTimeEdit *end);

// A date filter starting today, captioned on its left; changed runs onChange.
TkivDateTimeEdit *dateFilter(QWidget *parent, QHBoxLayout *row, const char *name,
                             const QString &caption, const std::function<void()> &onChange);

// The form's column of parts and its tool bar on top.
QToolBar *formFrame(QWidget *form, QVBoxLayout *&layout);

// Whether the focus is in the grid or in one of its editors.
bool gridFocused(const TkivInputGrid *g);

} // namespace qel::equipment::order_parts
