#include "platform/server_picture.h"

#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <map>
#include <vector>

#include "platform/x11_display.h"

// Xlib last: its macros (Bool, Status, None) break the Qt headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/x11_rgb32.h"

namespace kestsss::platform {
namespace {

// A wider border would make each step's copy larger than the fills it saves.
constexpr int MaxBorder = 64;

class X11Picture final : public ServerPicture {
  public:
    X11Picture(Display* display, QWindow& handle, Visual* visual)
        : display_(display),
          handle_(&handle),
          window_(static_cast<Window>(handle.winId())),
          root_(DefaultRootWindow(display)),
          visual_(visual) {
        XGCValues values{};
        // Copies between our own pixmaps never need exposure events back.
        values.graphics_exposures = False;
        gc_ = XCreateGC(display_, root_, GCGraphicsExposures, &values);
        colourGc_ = XCreateGC(display_, root_, GCGraphicsExposures, &values);
    }
    ~X11Picture() override {
        FreeBackdrop();
        for (const auto& [key, pixmap] : pictures_) {
            XFreePixmap(display_, pixmap.id);
        }
        XFreeGC(display_, colourGc_);
        XFreeGC(display_, gc_);
    }

    void SetBackdrop(const Backdrop& backdrop) override {
        FreeBackdrop();
        XSetForeground(display_, colourGc_, Rgb32Pixel(backdrop.colour));
        if (!backdrop.tile.isNull() && !backdrop.tiledArea.isEmpty()) {
            SetTile(backdrop.tile);
            tiledArea_ = backdrop.tiledArea;
        }
        for (const Backdrop::Patch& patch : backdrop.patches) {
            patches_.push_back({Upload(patch.image), QRect(patch.place, patch.image.size())});
        }
        border_ = backdrop.pictureStep > 0 && backdrop.pictureStep <= MaxBorder
                      ? backdrop.pictureStep
                      : 0;
        backdropSet_ = true;
        presented_ = QRect();
    }

    void Present(const QPixmap& picture, QPoint place) override {
        if (!backdropSet_ || handle_.isNull()) {
            return;
        }
        FollowWindow();
        PicturePixmap& drawn = PixmapFor(picture);
        const QRect placed(place, drawn.size);
        if (!PresentWithBorder(drawn, placed)) {
            RestoreBackdrop(QRegion(presented_).subtracted(placed));
            XCopyArea(display_, drawn.id, window_, gc_, 0, 0,
                      static_cast<unsigned>(drawn.size.width()),
                      static_cast<unsigned>(drawn.size.height()), place.x(), place.y());
        }
        presented_ = placed;
        XFlush(display_);
    }

  private:
    struct PicturePixmap {
        Pixmap id;
        QSize size;
        // The picture in a border of the background colour, border_ wide; 0 until needed.
        Pixmap bordered = 0;
    };
    struct PatchPixmap {
        Pixmap id;
        QRect area;
    };

    // A window destroyed by another client is made again with a new id, and shows nothing
    // of the picture yet.
    void FollowWindow() {
        const auto id = static_cast<Window>(handle_->winId());
        if (id != window_) {
            window_ = id;
            presented_ = QRect();
        }
    }

    void SetTile(const QImage& tile) {
        tile_ = Upload(tile);
        XGCValues values{};
        values.graphics_exposures = False;
        values.fill_style = FillTiled;
        values.tile = tile_;
        // Tiles start at the window's corner, wherever a fill begins.
        values.ts_x_origin = 0;
        values.ts_y_origin = 0;
        tileGc_ = XCreateGC(
            display_, root_,
            GCGraphicsExposures | GCFillStyle | GCTile | GCTileStipXOrigin | GCTileStipYOrigin,
            &values);
    }

    // The usual step in one request: the picture in its border covers where it stood at the
    // last Present. Only where the backdrop is plain colour, so not over tiles or patches.
    bool PresentWithBorder(PicturePixmap& drawn, const QRect& placed) {
        if (border_ == 0 || tileGc_ != nullptr) {
            return false;
        }
        const QRect bordered = placed.adjusted(-border_, -border_, border_, border_);
        if (!bordered.contains(presented_) || TouchesPatch(bordered)) {
            return false;
        }
        if (drawn.bordered == 0) {
            drawn.bordered = BorderedCopy(drawn);
        }
        XCopyArea(display_, drawn.bordered, window_, gc_, 0, 0,
                  static_cast<unsigned>(bordered.width()), static_cast<unsigned>(bordered.height()),
                  bordered.x(), bordered.y());
        return true;
    }

    bool TouchesPatch(const QRect& area) const {
        return std::any_of(patches_.begin(), patches_.end(),
                           [&](const PatchPixmap& patch) { return patch.area.intersects(area); });
    }

    Pixmap BorderedCopy(const PicturePixmap& drawn) {
        const QSize size = drawn.size.grownBy(QMargins(border_, border_, border_, border_));
        const Pixmap pixmap = XCreatePixmap(display_, root_, static_cast<unsigned>(size.width()),
                                            static_cast<unsigned>(size.height()), 24);
        XFillRectangle(display_, pixmap, colourGc_, 0, 0, static_cast<unsigned>(size.width()),
                       static_cast<unsigned>(size.height()));
        XCopyArea(display_, drawn.id, pixmap, gc_, 0, 0, static_cast<unsigned>(drawn.size.width()),
                  static_cast<unsigned>(drawn.size.height()), border_, border_);
        return pixmap;
    }

    void FreeBackdrop() {
        // The borders have the old colour and width.
        for (auto& [key, pixmap] : pictures_) {
            if (pixmap.bordered != 0) {
                XFreePixmap(display_, pixmap.bordered);
                pixmap.bordered = 0;
            }
        }
        for (const PatchPixmap& patch : patches_) {
            XFreePixmap(display_, patch.id);
        }
        patches_.clear();
        if (tileGc_ != nullptr) {
            XFreeGC(display_, tileGc_);
            tileGc_ = nullptr;
        }
        if (tile_ != 0) {
            XFreePixmap(display_, tile_);
            tile_ = 0;
        }
        tiledArea_ = QRect();
        border_ = 0;
        backdropSet_ = false;
    }

    // Every pixel of `area` is drawn once, with its final value: a screenshot taken between
    // two of these requests sees no colour where a tile or a patch belongs.
    void RestoreBackdrop(const QRegion& area) {
        QRegion rest = area;
        for (const PatchPixmap& patch : patches_) {
            for (const QRect& part : rest.intersected(patch.area)) {
                XCopyArea(display_, patch.id, window_, gc_, part.x() - patch.area.x(),
                          part.y() - patch.area.y(), static_cast<unsigned>(part.width()),
                          static_cast<unsigned>(part.height()), part.x(), part.y());
            }
            rest -= patch.area;
        }
        if (tileGc_ != nullptr) {
            Fill(tileGc_, rest.intersected(tiledArea_));
            rest -= tiledArea_;
        }
        Fill(colourGc_, rest);
    }

    void Fill(GC gc, const QRegion& area) {
        for (const QRect& part : area) {
            XFillRectangle(display_, window_, gc, part.x(), part.y(),
                           static_cast<unsigned>(part.width()),
                           static_cast<unsigned>(part.height()));
        }
    }

    // The run shows two or three pictures (its own, the second, a held one) again and again:
    // each is uploaded once.
    PicturePixmap& PixmapFor(const QPixmap& picture) {
        auto found = pictures_.find(picture.cacheKey());
        if (found == pictures_.end()) {
            const QImage image = picture.toImage();
            found =
                pictures_.emplace(picture.cacheKey(), PicturePixmap{Upload(image), image.size(), 0})
                    .first;
        }
        return found->second;
    }

    Pixmap Upload(const QImage& image) { return UploadRgb32(display_, root_, visual_, image); }

    Display* display_;
    QPointer<QWindow> handle_;
    Window window_;
    Window root_;
    Visual* visual_;
    GC gc_{};
    GC colourGc_{};
    GC tileGc_{};
    Pixmap tile_ = 0;
    QRect tiledArea_;
    std::vector<PatchPixmap> patches_;
    int border_ = 0;
    bool backdropSet_ = false;
    QRect presented_;
    std::map<qint64, PicturePixmap> pictures_;
};

}  // namespace

std::unique_ptr<ServerPicture> ServerPicture::Create(QWidget& window) {
    Display* display = XDisplay();
    if (display == nullptr || !window.isVisible()) {
        return nullptr;
    }
    const auto id = static_cast<Window>(window.winId());
    QWindow* handle = window.windowHandle();
    XWindowAttributes attributes{};
    if (handle == nullptr || XGetWindowAttributes(display, id, &attributes) == 0 ||
        !MatchesRgb32(attributes.visual, attributes.depth)) {
        return nullptr;
    }
    return std::make_unique<X11Picture>(display, *handle, attributes.visual);
}

}  // namespace kestsss::platform
