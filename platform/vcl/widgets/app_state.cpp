#include "platform/vcl/widgets/app_state.h"

#include <QGuiApplication>

namespace
{
std::function<bool()> &activeSource()
{
    static std::function<bool()> source;
    return source;
}
} // namespace

bool ApplicationActive()
{
    if (const auto &source = activeSource())
        return source();
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void SetApplicationActiveSource(std::function<bool()> source)
{
    activeSource() = std::move(source);
}
