// The keyboard and the pointer grabbed together, in one round trip: both asked for before
// either answer is read. Plain xcb, for the guard as well as the program.
#pragma once

#include <xcb/xcb.h>

#include "x11/xcb_reply.h"

namespace kestsss {

struct GrabRequests {
    xcb_grab_keyboard_cookie_t keyboard;
    xcb_grab_pointer_cookie_t pointer;
};

// Which of the two grabs were had; another client's grab of a device refuses it.
struct GrabAnswers {
    bool keyboard = false;
    bool pointer = false;
    bool Both() const { return keyboard && pointer; }
};

// Asks for both grabs of `window`, asynchronous, at the current time (a grab this client
// holds is renewed); `cursor` is the pointer's shape while grabbed, XCB_NONE for the window's.
inline GrabRequests AskForBothGrabs(xcb_connection_t* connection, xcb_window_t window,
                                    bool ownerEvents, std::uint16_t pointerEvents,
                                    xcb_cursor_t cursor) {
    const auto owner = static_cast<std::uint8_t>(ownerEvents ? 1 : 0);
    return {xcb_grab_keyboard(connection, owner, window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
                              XCB_GRAB_MODE_ASYNC),
            xcb_grab_pointer(connection, owner, window, pointerEvents, XCB_GRAB_MODE_ASYNC,
                             XCB_GRAB_MODE_ASYNC, XCB_NONE, cursor, XCB_CURRENT_TIME)};
}

// Reads the answers to AskForBothGrabs; a request without an answer counts as refused.
inline GrabAnswers ReadBothGrabs(xcb_connection_t* connection, const GrabRequests& requests) {
    const auto keyboard =
        OwnedReply(xcb_grab_keyboard_reply(connection, requests.keyboard, nullptr));
    const auto pointer = OwnedReply(xcb_grab_pointer_reply(connection, requests.pointer, nullptr));
    return {keyboard && keyboard->status == XCB_GRAB_STATUS_SUCCESS,
            pointer && pointer->status == XCB_GRAB_STATUS_SUCCESS};
}

}  // namespace kestsss
