// A picture that moves over a window's unchanging backdrop, drawn by the X server itself.
//
// Moving a child widget costs a repaint and an image upload per step; here the pictures live
// on the server once, the server fills the backdrop from its colour and tile, and one step is
// a few fills and copies; over a plain colour, one copy of the picture in a border of it.
// The window's own painting stays as it is: whatever the window paints over the picture
// (after an exposure) is covered again by the next Present.
//
// It speaks to the X server through a connection of its own, so that Present can come from
// a thread other than the user-interface thread (a clock of the movement's own). Its calls
// may come from either thread: each waits for the one under way.
#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <memory>
#include <vector>

class QWidget;

namespace kestsss::platform {

// What a window shows where its picture is not, in the parts the server fills by itself: no
// full-window image is drawn or uploaded, which at 4K would be 33 MB on each side.
struct Backdrop {
    // A small piece of the backdrop as it shows, such as a fixed element and what lies
    // under it.
    struct Patch {
        QPoint place;
        QImage image;
    };

    QColor colour;
    // Repeated from the window's top-left corner over `tiledArea`; the colour elsewhere.
    QImage tile;
    QRect tiledArea;
    // Over the colour and the tiles.
    std::vector<Patch> patches;
    // The farthest the picture moves along either axis from one Present to the next, as far
    // as it is known; 0 when it is not.
    int pictureStep = 0;
};

class ServerPicture {
  public:
    // Nothing when the window is not shown on an X server with a 24-bit true-colour visual
    // (the offscreen platform, an unusual display): the caller then moves a widget instead.
    static std::unique_ptr<ServerPicture> Create(QWidget& window);
    virtual ~ServerPicture() = default;

    // What the window shows where the picture is not: its background and fixed elements.
    virtual void SetBackdrop(const Backdrop& backdrop) = 0;
    // The picture that Present draws from now on. From the user-interface thread.
    virtual void SetPicture(const QPixmap& picture) = 0;
    // Restores the backdrop where the picture stood at the last Present and draws the
    // picture with its top-left corner at `place`, then sends it all to the server.
    virtual void Present(QPoint place) = 0;
};

}  // namespace kestsss::platform
