// A picture that moves over a window's unchanging backdrop, drawn by the X server itself.
//
// Moving a child widget costs a repaint and an image upload per step; here the backdrop and
// the pictures live on the server once, and one step is two or three copies between them.
// The window's own painting stays as it is: whatever the window paints over the picture
// (after an exposure) is covered again by the next Present.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QRect>
#include <memory>

class QWidget;

namespace kestsss::platform {

class ServerPicture {
  public:
    // Nothing when the window is not shown on an X server with a 24-bit true-colour visual
    // (the offscreen platform, an unusual display): the caller then moves a widget instead.
    static std::unique_ptr<ServerPicture> Create(QWidget& window);
    virtual ~ServerPicture() = default;

    // What the window shows where the picture is not: its background and fixed elements.
    virtual void SetBackdrop(const QImage& backdrop) = 0;
    // Restores the backdrop where the picture stood at the last Present and draws `picture`
    // with its top-left corner at `place`, then sends it all to the server.
    virtual void Present(const QPixmap& picture, QPoint place) = 0;
};

}  // namespace kestsss::platform
