#include "core/transport/wait_window.h"

#include <mutex>

namespace {
std::mutex g_lock;
TWaitWindowFactory &factory()
{
    static TWaitWindowFactory f;
    return f;
}
}  // namespace

void SetWaitWindowFactory(TWaitWindowFactory f)
{
    std::lock_guard<std::mutex> g(g_lock);
    factory() = std::move(f);
}

std::unique_ptr<IWaitWindow> CreateWaitWindow()
{
    std::lock_guard<std::mutex> g(g_lock);
    return factory() ? factory()() : nullptr;
}
