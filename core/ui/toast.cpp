#include "core/ui/toast.h"

#include "controls/skin/hint_form.h"
#include "platform/vcl/widgets/app_state.h"

#include <functional>

namespace
{

TfHintForm *showToast(const QString &text, const std::function<void(TfHintForm &)> &setUp)
{
    // A toast that could not be shown now would never be shown nor freed.
    if (!ApplicationActive())
        return nullptr;
    auto *form = new TfHintForm;
    if (setUp)
        setUp(*form);
    form->QelHintText().setText(text);
    form->QelShow();
    return form;
}

} // namespace

TfHintForm *ShowToastHint(const QString &text, int showMSeconds, int hideMSeconds, TColor backColor)
{
    return showToast(text, [&](TfHintForm &form) {
        form.setQelShowMSeconds(showMSeconds);
        form.setQelHideMSeconds(hideMSeconds);
        form.setQelBackColor(backColor);
    });
}

TfHintForm *ShowToastText(const QString &text)
{
    return showToast(text, {});
}
