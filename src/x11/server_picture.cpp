#include "x11/server_picture.h"

#include <QRegion>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <mutex>
#include <vector>

#include "x11/native_window_watch.h"
#include "x11/x11_display.h"
#include "x11/x11_rgb32.h"

namespace kestsss::platform {
namespace {

// A wider border would make each step's copy larger than the fills it saves.
constexpr int MaxBorder = 64;

// Errors of the requests (drawn into a window another client has just destroyed) are read
// with the writes and dropped this often, so that they do not pile up.
constexpr int PresentsBetweenErrorDrains = 100;

xcb_rectangle_t XcbRectangle(const QRect& area) {
    return {static_cast<std::int16_t>(area.x()), static_cast<std::int16_t>(area.y()),
            static_cast<std::uint16_t>(area.width()), static_cast<std::uint16_t>(area.height())};
}

class XcbPicture final : public ServerPicture {
  public:
    XcbPicture(xcb_connection_t* connection, QWindow& handle, xcb_window_t window)
        : connection_(connection),
          shown_(window),
          window_(window),
          root_(xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root),
          gc_(MakeGc()),
          colourGc_(MakeGc()) {
        // A window destroyed by another client is made again, with a new id: the picture is
        // drawn into the new one from the next Present on.
        OnEachNewNativeWindow(
            handle, [this](std::uint32_t id) { shown_.store(id, std::memory_order_relaxed); });
    }
    ~XcbPicture() override {
        FreeBackdrop();
        for (const auto& [key, pixmap] : pictures_) {
            xcb_free_pixmap(connection_, pixmap.id);
        }
        xcb_disconnect(connection_);
    }

    void SetBackdrop(const Backdrop& backdrop) override {
        const std::lock_guard held(lock_);
        FreeBackdrop();
        const std::uint32_t pixel = Rgb32Pixel(backdrop.colour);
        xcb_change_gc(connection_, colourGc_, XCB_GC_FOREGROUND, &pixel);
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
        xcb_flush(connection_);
    }

    void SetPicture(const QPixmap& picture) override {
        const std::lock_guard held(lock_);
        current_ = &PixmapFor(picture);
        xcb_flush(connection_);
    }

    void Present(QPoint place) override {
        const std::lock_guard held(lock_);
        if (!backdropSet_ || current_ == nullptr) {
            return;
        }
        FollowWindow();
        PicturePixmap& drawn = *current_;
        const QRect placed(place, drawn.size);
        if (!PresentWithBorder(drawn, placed)) {
            RestoreBackdrop(QRegion(presented_).subtracted(placed));
            Copy(drawn.id, QRect(QPoint(), drawn.size), place);
        }
        presented_ = placed;
        xcb_flush(connection_);
        DropErrorsNowAndThen();
    }

  private:
    struct PicturePixmap {
        xcb_pixmap_t id;
        QSize size;
        // The picture in a border of the background colour, border_ wide; 0 until needed.
        xcb_pixmap_t bordered = 0;
    };
    struct PatchPixmap {
        xcb_pixmap_t id;
        QRect area;
    };

    // Copies between our own pixmaps never need exposure events back. `values` are those of
    // `mask` in the order of its bits, which all come before GraphicsExposures.
    xcb_gcontext_t MakeGc(std::uint32_t mask = 0,
                          std::initializer_list<std::uint32_t> values = {}) {
        std::vector<std::uint32_t> list(values);
        list.push_back(0);
        const xcb_gcontext_t gc = xcb_generate_id(connection_);
        xcb_create_gc(connection_, gc, root_, mask | XCB_GC_GRAPHICS_EXPOSURES, list.data());
        return gc;
    }

    // A window made again shows nothing of the picture yet.
    void FollowWindow() {
        if (const xcb_window_t id = shown_.load(std::memory_order_relaxed); id != window_) {
            window_ = id;
            presented_ = QRect();
        }
    }

    void DropErrorsNowAndThen() {
        if (++presentsSinceDrain_ < PresentsBetweenErrorDrains) {
            return;
        }
        presentsSinceDrain_ = 0;
        while (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection_)) {
            std::free(event);
        }
    }

    void SetTile(const QImage& tile) {
        tile_ = Upload(tile);
        // Tiles start at the window's corner, wherever a fill begins.
        tileGc_ = MakeGc(XCB_GC_FILL_STYLE | XCB_GC_TILE | XCB_GC_TILE_STIPPLE_ORIGIN_X |
                             XCB_GC_TILE_STIPPLE_ORIGIN_Y,
                         {XCB_FILL_STYLE_TILED, tile_, 0, 0});
    }

    void Copy(xcb_drawable_t from, const QRect& source, QPoint to) {
        xcb_copy_area(connection_, from, window_, gc_, static_cast<std::int16_t>(source.x()),
                      static_cast<std::int16_t>(source.y()), static_cast<std::int16_t>(to.x()),
                      static_cast<std::int16_t>(to.y()), static_cast<std::uint16_t>(source.width()),
                      static_cast<std::uint16_t>(source.height()));
    }

    // The usual step in one request: the picture in its border covers where it stood at the
    // last Present. Only where the backdrop is plain colour, so not over tiles or patches.
    bool PresentWithBorder(PicturePixmap& drawn, const QRect& placed) {
        if (border_ == 0 || tileGc_ != 0) {
            return false;
        }
        const QRect bordered = placed.adjusted(-border_, -border_, border_, border_);
        if (!bordered.contains(presented_) || TouchesPatch(bordered)) {
            return false;
        }
        if (drawn.bordered == 0) {
            drawn.bordered = BorderedCopy(drawn);
        }
        Copy(drawn.bordered, QRect(QPoint(), bordered.size()), bordered.topLeft());
        return true;
    }

    bool TouchesPatch(const QRect& area) const {
        return std::any_of(patches_.begin(), patches_.end(),
                           [&](const PatchPixmap& patch) { return patch.area.intersects(area); });
    }

    xcb_pixmap_t BorderedCopy(const PicturePixmap& drawn) {
        const QSize size = drawn.size.grownBy(QMargins(border_, border_, border_, border_));
        const xcb_pixmap_t pixmap = xcb_generate_id(connection_);
        xcb_create_pixmap(connection_, 24, pixmap, root_, static_cast<std::uint16_t>(size.width()),
                          static_cast<std::uint16_t>(size.height()));
        const xcb_rectangle_t all = XcbRectangle(QRect(QPoint(), size));
        xcb_poly_fill_rectangle(connection_, pixmap, colourGc_, 1, &all);
        xcb_copy_area(connection_, drawn.id, pixmap, gc_, 0, 0, static_cast<std::int16_t>(border_),
                      static_cast<std::int16_t>(border_),
                      static_cast<std::uint16_t>(drawn.size.width()),
                      static_cast<std::uint16_t>(drawn.size.height()));
        return pixmap;
    }

    void FreeBackdrop() {
        // The borders have the old colour and width.
        for (auto& [key, pixmap] : pictures_) {
            if (pixmap.bordered != 0) {
                xcb_free_pixmap(connection_, pixmap.bordered);
                pixmap.bordered = 0;
            }
        }
        for (const PatchPixmap& patch : patches_) {
            xcb_free_pixmap(connection_, patch.id);
        }
        patches_.clear();
        if (tileGc_ != 0) {
            xcb_free_gc(connection_, tileGc_);
            tileGc_ = 0;
        }
        if (tile_ != 0) {
            xcb_free_pixmap(connection_, tile_);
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
                Copy(patch.id, part.translated(-patch.area.topLeft()), part.topLeft());
            }
            rest -= patch.area;
        }
        if (tileGc_ != 0) {
            Fill(tileGc_, rest.intersected(tiledArea_));
            rest -= tiledArea_;
        }
        Fill(colourGc_, rest);
    }

    void Fill(xcb_gcontext_t gc, const QRegion& area) {
        std::vector<xcb_rectangle_t> parts;
        for (const QRect& part : area) {
            parts.push_back(XcbRectangle(part));
        }
        if (!parts.empty()) {
            xcb_poly_fill_rectangle(connection_, window_, gc,
                                    static_cast<std::uint32_t>(parts.size()), parts.data());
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

    xcb_pixmap_t Upload(const QImage& image) { return UploadRgb32(connection_, root_, image); }

    // Held by each call: the user-interface thread sets the backdrop and the picture, and
    // draws after an exposure, while the step thread draws the steps.
    std::mutex lock_;
    xcb_connection_t* connection_;
    // The window's id as the user-interface thread last saw it made, and as drawn into.
    std::atomic<xcb_window_t> shown_;
    xcb_window_t window_;
    xcb_window_t root_;
    xcb_gcontext_t gc_;
    xcb_gcontext_t colourGc_;
    xcb_gcontext_t tileGc_ = 0;
    xcb_pixmap_t tile_ = 0;
    QRect tiledArea_;
    std::vector<PatchPixmap> patches_;
    int border_ = 0;
    bool backdropSet_ = false;
    QRect presented_;
    std::map<qint64, PicturePixmap> pictures_;
    PicturePixmap* current_ = nullptr;
    int presentsSinceDrain_ = 0;
};

}  // namespace

// The connection of its own goes to the server of Qt's.
std::unique_ptr<ServerPicture> ServerPicture::Create(QWidget& window) {
    QWindow* handle = window.windowHandle();
    const std::string display = XDisplayName();
    if (display.empty() || handle == nullptr || !window.isVisible()) {
        return nullptr;
    }
    xcb_connection_t* own = xcb_connect(display.c_str(), nullptr);
    const auto id = static_cast<xcb_window_t>(handle->winId());
    if (xcb_connection_has_error(own) != 0 || !HoldsRgb32(own, id)) {
        xcb_disconnect(own);
        return nullptr;
    }
    return std::make_unique<XcbPicture>(own, *handle, id);
}

}  // namespace kestsss::platform
