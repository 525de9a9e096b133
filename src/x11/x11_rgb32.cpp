/*
 * Checks that a window stores pixels just as Qt's RGB32 images do, and copies such images into
 * server pixmaps without converting a pixel on the way. HoldsRgb32 is the test to pass first:
 * UploadRgb32 and Rgb32Pixel take depth 24 and the 0x00RRGGBB layout for granted. An upload is cut
 * into bands of whole rows, each small enough for one request.
 */
#include "x11/x11_rgb32.h"

#include <algorithm>

#include "x11/xcb_reply.h"

namespace kestsss::platform {
namespace {

// The bytes of a PutImage request before its pixels.
constexpr std::uint32_t PutImageHeaderBytes = 24;

// The rows one request carries: no request may outgrow what the server takes (a pattern
// file may be as large as the screen), or xcb closes the connection.
int BandRows(xcb_connection_t* connection, const QImage& image) {
    // The limit is counted in 4-byte units. With 65535 units and a 1920-pixel line of 7680 bytes,
    // (262140 - 24) / 7680 gives 34 rows; the floor of 1 keeps the upload loop advancing.
    const std::uint32_t largest = xcb_get_maximum_request_length(connection) * 4;
    const auto line = static_cast<std::uint32_t>(image.bytesPerLine());
    return static_cast<int>(std::max<std::uint32_t>(1, (largest - PutImageHeaderBytes) / line));
}

// Window attributes name a visual only by its id; the colour masks stand in the connection's setup
// data. The result points into that data, so it must not be freed and is gone once the connection
// closes.
const xcb_visualtype_t* FindVisual(xcb_connection_t* connection, xcb_visualid_t id) {
    for (auto screen = xcb_setup_roots_iterator(xcb_get_setup(connection)); screen.rem;
         xcb_screen_next(&screen)) {
        for (auto depth = xcb_screen_allowed_depths_iterator(screen.data); depth.rem;
             xcb_depth_next(&depth)) {
            for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem;
                 xcb_visualtype_next(&visual)) {
                if (visual.data->visual_id == id) {
                    return visual.data;
                }
            }
        }
    }
    return nullptr;
}

}  // namespace

bool HoldsRgb32(xcb_connection_t* connection, xcb_window_t window) {
    const auto attributesAsked = xcb_get_window_attributes(connection, window);
    const auto geometryAsked = xcb_get_geometry(connection, window);
    const auto attributes =
        OwnedReply(xcb_get_window_attributes_reply(connection, attributesAsked, nullptr));
    const auto geometry = OwnedReply(xcb_get_geometry_reply(connection, geometryAsked, nullptr));
    // A window that does not exist yields null replies. The depth is tested apart from the masks
    // because a 32-bit visual with alpha can have the same three masks.
    if (attributes == nullptr || geometry == nullptr || geometry->depth != 24) {
        return false;
    }
    const xcb_visualtype_t* visual = FindVisual(connection, attributes->visual);
    return visual != nullptr && visual->red_mask == 0xFF0000 && visual->green_mask == 0x00FF00 &&
           visual->blue_mask == 0x0000FF;
}

std::uint32_t Rgb32Pixel(QColor colour) {
    // QColor::rgb() sets the top byte to the alpha: opaque 255, 128, 0 is 0xFFFF8000 and becomes
    // 0xFF8000.
    return colour.rgb() & 0xFFFFFFu;
}

// The caller owns the pixmap and frees it. X refuses a pixmap without width or height, so a null
// image still gets a 1x1 one, whose content is undefined until something is drawn on it.
xcb_pixmap_t UploadRgb32(xcb_connection_t* connection, xcb_drawable_t drawable,
                         const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const auto width = static_cast<std::uint16_t>(std::max(1, image.width()));
    const auto height = static_cast<std::uint16_t>(std::max(1, image.height()));
    const xcb_pixmap_t pixmap = xcb_generate_id(connection);
    xcb_create_pixmap(connection, 24, pixmap, drawable, width, height);
    if (image.isNull()) {
        return pixmap;
    }
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, pixmap, 0, nullptr);
    // Each band's rows lie one after another in the image, bytesPerLine apart: a RGB32
    // image's lines are 32-bit aligned, as the server's are.
    const int bandRows = BandRows(connection, image);
    // With 34 rows a band, an image 100 rows high goes out as rows 0, 34 and 68, the last band
    // holding 32.
    for (int top = 0; top < image.height(); top += bandRows) {
        const int rows = std::min(bandRows, image.height() - top);
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, width,
                      static_cast<std::uint16_t>(rows), 0, static_cast<std::int16_t>(top), 0, 24,
                      static_cast<std::uint32_t>(image.bytesPerLine() * rows),
                      image.constScanLine(top));
    }
    xcb_free_gc(connection, gc);
    return pixmap;
}

}  // namespace kestsss::platform
