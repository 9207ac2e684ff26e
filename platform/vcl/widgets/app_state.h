#pragma once
// Whether this application is the active one (holds the focus window). Tests replace the
// source, as the offscreen platform never activates an application.

#include <functional>

bool ApplicationActive();
// An empty source restores the real state.
void SetApplicationActiveSource(std::function<bool()> source);
