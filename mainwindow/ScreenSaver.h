#pragma once

#include <optional>

#include <QtGlobal>

namespace segmora {

// The screen-saver switch: org.freedesktop.ScreenSaver Inhibit / UnInhibit on
// the session bus. Without a session bus or a screen-saver service it does
// nothing. Held off at destruction, it is let go.
class ScreenSaverSwitch {
public:
    ScreenSaverSwitch() = default;
    ScreenSaverSwitch(const ScreenSaverSwitch &) = delete;
    ScreenSaverSwitch &operator=(const ScreenSaverSwitch &) = delete;
    ~ScreenSaverSwitch() { setActive(true); }

    // false: hold the screen saver off; true: let it run again.
    void setActive(bool active);
    // true while a hold obtained from the service is in place.
    bool holding() const { return cookie.has_value(); }

private:
    std::optional<quint32> cookie;
};

} // namespace segmora
