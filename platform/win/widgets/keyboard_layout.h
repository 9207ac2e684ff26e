#pragma once
// The keyboard layout of the session, in place of the Windows layout calls. The desktop
// lets no program switch the layout itself, so a layout is named by its input locale
// ("zh_CN"): the stand-in keeps the one the program made active and, on each activation,
// has the input method lay its windows out again, which is what activating a layout does
// for the candidate window there.

#include <QString>
#include <functional>

namespace qel::win
{

// The active layout: the last one activated, at first the input method's locale.
QString GetKeyboardLayout();
// The system's default input language.
QString DefaultKeyboardLayout();
void ActivateKeyboardLayout(const QString &layout);
// Tests watch the activations (an empty function stops watching).
void SetKeyboardLayoutObserver(std::function<void(const QString &layout)> observer);

} // namespace qel::win
