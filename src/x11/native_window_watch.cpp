/*
 * Passes the X id of each native window Qt creates for a QWindow to a callback, through an event
 * filter on that QWindow.
 */
#include "x11/native_window_watch.h"

#include <QEvent>
#include <QPlatformSurfaceEvent>
#include <QWindow>

namespace kestsss::platform {
namespace {

class NativeWindowWatch final : public QObject {
  public:
    NativeWindowWatch(QWindow& window, std::function<void(std::uint32_t)> react)
        : QObject(&window), react_(std::move(react)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::PlatformSurface &&
            static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceCreated) {
            // The surface exists by now, so winId() gives the new id.
            react_(static_cast<std::uint32_t>(static_cast<QWindow*>(watched)->winId()));
        }
        // False lets the window handle the event as usual.
        return false;
    }

  private:
    std::function<void(std::uint32_t)> react_;
};

}  // namespace

void OnEachNewNativeWindow(QWindow& window, std::function<void(std::uint32_t id)> react) {
    // The filter is the window's child and is deleted with it.
    window.installEventFilter(new NativeWindowWatch(window, std::move(react)));
}

}  // namespace kestsss::platform
