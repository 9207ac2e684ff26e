#include "core/transport/update_ui.h"

#include <mutex>

namespace {
std::mutex g_lock;
TUpdateUiFactory &factory()
{
    static TUpdateUiFactory f;
    return f;
}
}  // namespace

void SetUpdateUiFactory(TUpdateUiFactory f)
{
    std::lock_guard<std::mutex> g(g_lock);
    factory() = std::move(f);
}

std::unique_ptr<IUpdateUi> CreateUpdateUi()
{
    std::lock_guard<std::mutex> g(g_lock);
    return factory() ? factory()() : nullptr;
}
