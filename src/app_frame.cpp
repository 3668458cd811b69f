/*
 * Queues a view's notice, its end set at the frame's clock plus its duration.
 */
#include "app_frame.h"

#include "ui_chrome.h"

namespace app {

void FrameContext::toast(std::string texto, double segundos) const {
    toasts.push_back({std::move(texto), clock + segundos});
}

}  // namespace app
