#pragma once
// Pieces the settings windows share: their save action, the foot with the red restart note
// and the "保存"/"关闭" buttons, and pages that scroll instead of squeezing their rows.

#include <functional>

class QBoxLayout;
class QPushButton;
class QScrollArea;
class QWidget;
class TQelAction;
class TQelForm;

namespace qel::master
{

// "保存" (Ctrl+S) on the form; it asks for the form's privilege again before run.
TQelAction *NewSettingsSave(TQelForm *form, std::function<void()> run);

struct TSettingsFoot {
    QPushButton *btnSave = nullptr;
    QPushButton *btnClose = nullptr;
};
// Appends the foot to layout: "保存" runs save, "关闭" the form's close action.
TSettingsFoot AddSettingsFoot(TQelForm *form, QBoxLayout *layout, TQelAction *save);

// A scroll area holding page, for a tab.
QScrollArea *ScrollingPage(QWidget *page);

} // namespace qel::master
